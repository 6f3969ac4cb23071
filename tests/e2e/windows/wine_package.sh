#!/usr/bin/env bash
# The Windows zip of this build: CPack makes it, it is unpacked into a throwaway folder, and
# findlark-cli.exe runs from there under wine (--version, and engines on the example file).
#   wine_package.sh WINDOWS_BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
export WINEDEBUG=-all

cpack -G ZIP -B "$work/out" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack failed"; }
zip=$(ls "$work"/out/findlark-*-win64.zip) || fail "no zip: $(ls "$work/out")"
python3 -m zipfile -e "$zip" "$work/unpacked"
root=$(ls -d "$work"/unpacked/findlark-*-win64)
for file in bin/findlark-cli.exe share/findlark/help/findlark-hilfe.html \
            share/findlark/examples/ENGINES.CFG share/doc/findlark/LICENSE.txt; do
  [ -f "$root/$file" ] || fail "the zip lacks $file"
done
(cd "$work" && python3 -m zipfile -l "$zip")

version=$(wine "$root/bin/findlark-cli.exe" --version </dev/null) || fail "--version exited $?"
echo "$version"
[[ $version == "findlark-cli "* ]] || fail "--version printed '$version'"
examples=$(winepath -w "$root/share/findlark/examples")
wine "$root/bin/findlark-cli.exe" engines --data-dir "$examples" </dev/null >"$work/engines" ||
  fail "engines exited $?"
cat "$work/engines"
grep -q "Wikipedia" "$work/engines" || fail "engines does not list the example engines"
