#!/usr/bin/env bash
# The Debian package of this build: CPack makes it, it is unpacked into a throwaway root,
# and the programs run from there; the installed desktop files pass their validators, and
# nothing installed points back into the source or build tree.
#   package_install.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
work=$(mktemp -d)
gui=
cleanup() {
  [ -z "$gui" ] || kill "$gui" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
[ -n "$version" ] || fail "no version in CPackConfig.cmake"
cpack -G DEB -B "$work/out" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack failed"; }
deb=$work/out/findlark_${version}_amd64.deb
[ -f "$deb" ] || { ls "$work/out"; fail "no findlark_${version}_amd64.deb"; }

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for lib in libc6 libicu libsecret; do
  grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib"
done
if [ -f "$build/src/gui/findlark" ]; then grep -q libqt6widgets6 <<<"$depends" || fail "Depends lacks Qt"; fi

root=$work/root
dpkg -x "$deb" "$root"
prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
bin=$root$prefix/bin
share=$root$prefix/share

out=$("$bin/findlark-cli" --version) || fail "findlark-cli --version exited $?"
[ "$out" = "findlark-cli $version" ] || fail "findlark-cli --version said '$out'"
"$bin/findlark-cli" --help >"$work/help" || fail "findlark-cli --help exited $?"
for word in search engines try show --data-dir --engines --on-error --help --version; do
  grep -qe "$word" "$work/help" || fail "findlark-cli --help lacks $word"
done
"$bin/findlark-cli" engines --data-dir "$share/findlark/examples" >"$work/engines" ||
  fail "findlark-cli engines exited $?"
cat "$work/engines"
grep -qP '^1\tDeutschsprachig\tWikipedia \(de\)$' "$work/engines" || fail "example engines not listed"
grep -qP '^19\tInternational\tWikipedia \(en\)$' "$work/engines" || fail "example engines not listed"

for f in doc/findlark/copyright man/man1/findlark.1.gz man/man1/findlark-cli.1.gz \
         findlark/examples/ENGINES.CFG findlark/demo/demo_engines.py findlark/demo/ENGINES.CFG; do
  [ -f "$share/$f" ] || fail "$f not installed"
done
# Debian's machine-readable copyright file, and the manual pages compressed; the terminal's
# page lists every exit status of search.
head -1 "$share/doc/findlark/copyright" |
  grep -qx "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ||
  fail "the copyright file is not machine-readable"
grep -qx "License: Expat" "$share/doc/findlark/copyright" || fail "the copyright file names no licence"
for page in findlark findlark-cli; do gzip -t "$share/man/man1/$page.1.gz" || fail "$page.1.gz is no gzip file"; done
for status in 0 1 2 3 130; do
  zcat "$share/man/man1/findlark-cli.1.gz" | grep -qx ".B $status" || fail "findlark-cli(1) lacks exit status $status"
done

if [ -f "$build/src/gui/findlark" ]; then
  out=$("$bin/findlark" --version) || fail "findlark --version exited $?"
  [ "$out" = "findlark $version" ] || fail "findlark --version said '$out'"
  "$bin/findlark" --help | grep -q -- --data-dir || fail "findlark --help lacks --data-dir"
  for f in applications/org.findlark.Findlark.desktop metainfo/org.findlark.Findlark.metainfo.xml \
           icons/hicolor/scalable/apps/findlark.svg findlark/help/findlark-hilfe.html \
           man/man1/findlark.1.gz; do
    [ -f "$share/$f" ] || fail "$f not installed"
  done
  for size in 16 22 24 32 48 64 128 256; do
    png=$share/icons/hicolor/${size}x${size}/apps/findlark.png
    file "$png" | grep -q "PNG image data, $size x $size" || fail "icon $size missing or wrong"
  done
  desktop-file-validate "$share/applications/org.findlark.Findlark.desktop" || fail "desktop-file-validate"
  grep -qx 'Exec=findlark --menu' "$share/applications/org.findlark.Findlark.desktop" || fail "Exec line"
  appstreamcli validate --no-net "$share/metainfo/org.findlark.Findlark.metainfo.xml" || fail "appstreamcli validate"

  # Started as the menu starts it: the data folder is made with the example engines in it.
  export XDG_DATA_HOME=$work/xdg QT_QPA_PLATFORM=offscreen DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent
  (cd / && exec "$bin/findlark" --menu) >"$work/gui.log" 2>&1 &
  gui=$!
  for _ in $(seq 300); do [ -s "$XDG_DATA_HOME/findlark/ENGINES.CFG" ] && break; sleep 0.1; done
  kill "$gui" 2>/dev/null || true
  wait "$gui" 2>/dev/null || true
  gui=
  cmp -s "$XDG_DATA_HOME/findlark/ENGINES.CFG" "$share/findlark/examples/ENGINES.CFG" ||
    { cat "$work/gui.log"; fail "the menu start did not copy the example engines"; }
fi

# Sanitizer builds keep source file names in their checks; only a plain build must be clean.
sanitized=$(sed -n 's/^FINDLARK_SANITIZE:BOOL=//p' "$build/CMakeCache.txt")
for tree in "$src" "$build"; do
  if [ "$sanitized" = ON ]; then
    hits=$(grep -rlF --binary-files=without-match "$tree" "$root" || true)
  else
    hits=$(grep -rlF "$tree" "$root" || true)
  fi
  [ -z "$hits" ] || fail "installed files name $tree: $hits"
done
echo "package $deb installs and runs"
