#!/usr/bin/env bash
# Builds ICU, OpenSSL, libxml2 and GoogleTest for Windows (mingw-w64, static) from Debian's source
# packages, once, into a folder named by their versions, and prints that folder. A later run
# with the same versions (and this script unchanged) only prints it.
#
# The sources come through a deb-src list of our own in the cache folder; the machine's apt
# lists are not touched. FINDLARK_WINDOWS_CACHE (default /var/cache/findlark-windows) holds
# the lists and the built folders; JOBS sets the build's parallelism (default: all cores).
set -euo pipefail

cache=${FINDLARK_WINDOWS_CACHE:-/var/cache/findlark-windows}
jobs=${JOBS:-$(nproc)}
host=x86_64-w64-mingw32
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$cache/apt/lists/partial" "$cache/apt/cache/archives/partial"
# One run at a time on this machine (the lists and the work folder are shared); a run that
# waited here finds the folder made.
exec 9>"$cache/run.lock"
flock 9

cat > "$cache/apt/sources.list" <<'LIST'
deb-src http://deb.debian.org/debian bookworm main
deb-src http://deb.debian.org/debian bookworm-updates main
deb-src http://deb.debian.org/debian-security bookworm-security main
LIST
apt_own=(-o "Dir::Etc::SourceList=$cache/apt/sources.list" -o Dir::Etc::SourceParts=/nonexistent
         -o "Dir::State::Lists=$cache/apt/lists" -o "Dir::Cache=$cache/apt/cache"
         -o Acquire::Languages=none)
apt-get "${apt_own[@]}" -qq update >&2

# The version apt would fetch, from the name of its .dsc.
version_of() {
    apt-get "${apt_own[@]}" source --print-uris "$1" 2>/dev/null |
        sed -n "s/.* $1_\(.*\)\.dsc .*/\1/p" | head -n1
}
icu=$(version_of icu)
openssl=$(version_of openssl)
gtest=$(version_of googletest)
libxml2=$(version_of libxml2)
[ -n "$icu" ] && [ -n "$openssl" ] && [ -n "$gtest" ] && [ -n "$libxml2" ] || {
    echo "windows-deps: no source versions found" >&2
    exit 1
}
recipe=$( (cat "$0" "$here/../cmake/mingw-w64.cmake"; $host-g++-posix --version | head -n1) |
    sha256sum | cut -c1-10)
prefix="$cache/deps-icu$icu-openssl$openssl-libxml2$libxml2-gtest$gtest-$recipe"
if [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    exit 0
fi

work="$cache/work"
rm -rf "$work" "$prefix"
mkdir -p "$work/src" "$prefix"
trap 'rm -rf "$work"; [ -f "$prefix/.complete" ] || rm -rf "$prefix"' EXIT
cd "$work/src"
apt-get "${apt_own[@]}" -qq source "icu=$icu" "openssl=$openssl" "libxml2=$libxml2" \
    "googletest=$gtest" >&2 2>"$work/source.log" ||
    { cat "$work/source.log" >&2; exit 1; }
log() { echo "windows-deps: $*" >&2; }
run() {  # runs a step with its output in a log, shown when it fails
    local name=$1
    shift
    if ! "$@" >"$work/$name.log" 2>&1; then
        tail -n 40 "$work/$name.log" >&2
        log "$name failed"
        exit 1
    fi
}

# ICU: the data for the locales the program and its tests use (root, de, en, da, cs), all
# converters and the core data; a host build first for the tools the cross build runs.
icu_src=$(ls -d "$work"/src/icu-*/source)
log "ICU $icu"
mkdir -p "$work/icu-host" "$work/icu-win"
(cd "$work/icu-host" && run icu-host-configure "$icu_src/runConfigureICU" Linux \
    --disable-tests --disable-samples --disable-extras --disable-icuio --disable-layoutex)
mkdir -p "$work/icu-host/lib" "$work/icu-host/bin"
run icu-host-cross make -C "$work/icu-host" config/icucross.mk config/icucross.inc
for d in stubdata common i18n tools; do
    run "icu-host-$d" make -C "$work/icu-host/$d" -j"$jobs"
done
dat=$(ls "$icu_src"/data/in/icudt*l.dat)
icupkg="$work/icu-host/bin/icupkg"
# Dropped: the display names, units, spell-out rules, transliterators and break rules (none is
# used), and the locale and collation data of all other languages.
LD_LIBRARY_PATH="$work/icu-host/lib" "$icupkg" -l "$dat" |
    grep -E '^(curr|lang|region|zone|unit|rbnf|translit|brkitr)/|^(coll/)?[a-z]{2,3}(_[A-Za-z0-9_]*)?\.res$' |
    grep -Ev '^(coll/)?(root|de|en|da|cs|res_index)(_[A-Za-z0-9_]*)?\.res$' > "$work/icu-drop.txt"
# The package keeps its name: its items are named after it.
mkdir -p "$work/icu-trim"
LD_LIBRARY_PATH="$work/icu-host/lib" run icu-trim "$icupkg" -r "$work/icu-drop.txt" "$dat" \
    "$work/icu-trim/$(basename "$dat")"
mv "$work/icu-trim/$(basename "$dat")" "$dat"
(cd "$work/icu-win" && CC=$host-gcc-posix CXX=$host-g++-posix CFLAGS=-O2 CXXFLAGS=-O2 \
    run icu-win-configure "$icu_src/runConfigureICU" MinGW --host=$host \
    --with-cross-build="$work/icu-host" --prefix="$prefix" --enable-static --disable-shared \
    --with-data-packaging=static --disable-tests --disable-samples --disable-extras \
    --disable-tools --disable-icuio --disable-layoutex)
run icu-win-build make -C "$work/icu-win" -j"$jobs"
mkdir -p "$prefix/bin" "$prefix/lib"
run icu-win-install make -C "$work/icu-win" install
# ICU names its static libraries sicu* (the data one in bin/); CMake's FindICU looks for the
# plain names.
ln -sf libsicuuc.a "$prefix/lib/libicuuc.a"
ln -sf libsicuin.a "$prefix/lib/libicuin.a"
mv "$prefix/bin/sicudt.a" "$prefix/lib/libicudt.a"

# OpenSSL: the libraries only.
log "OpenSSL $openssl"
openssl_src=$(ls -d "$work"/src/openssl-*/)
(cd "$openssl_src" && run openssl-configure ./Configure mingw64 --cross-compile-prefix=$host- \
    no-shared no-tests no-module --prefix="$prefix" --libdir=lib \
    CC=gcc-posix CXX=g++-posix)
run openssl-build make -C "$openssl_src" -j"$jobs" build_libs
run openssl-install make -C "$openssl_src" install_dev

# libxml2: the HTML parser and XPath, without the network, compression and iconv parts.
log "libxml2 $libxml2"
libxml2_src=$(ls -d "$work"/src/libxml2-*/)
run libxml2-configure cmake -S "$libxml2_src" -B "$work/libxml2" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$here/../cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF -DLIBXML2_WITH_ICONV=OFF \
    -DLIBXML2_WITH_ICU=OFF -DLIBXML2_WITH_LZMA=OFF -DLIBXML2_WITH_ZLIB=OFF \
    -DLIBXML2_WITH_PYTHON=OFF -DLIBXML2_WITH_HTTP=OFF -DLIBXML2_WITH_FTP=OFF \
    -DLIBXML2_WITH_TESTS=OFF -DLIBXML2_WITH_PROGRAMS=OFF
run libxml2-build cmake --build "$work/libxml2" -j "$jobs"
run libxml2-install cmake --install "$work/libxml2"

# GoogleTest with GoogleMock.
log "GoogleTest $gtest"
gtest_src=$(ls -d "$work"/src/googletest-*/)
run gtest-configure cmake -S "$gtest_src" -B "$work/gtest" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$here/../cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF -Dgtest_disable_pthreads=OFF
run gtest-build cmake --build "$work/gtest" -j "$jobs"
run gtest-install cmake --install "$work/gtest"

touch "$prefix/.complete"
# Folders of other versions stay: another checkout on this machine may be building with one
# (about 60 MB each).
echo "$prefix"
