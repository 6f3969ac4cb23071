#!/usr/bin/env bash
# Builds the Windows zip findlark-<version>-win64.zip in build-win/ (findlark-cli.exe, the
# help page, the example engines and the licence), cross-built with mingw-w64, and prints its
# path. ICU, OpenSSL, libxml2 and GoogleTest for Windows are built once by windows-deps.sh.
#   scripts/package-windows.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

FINDLARK_WINDOWS_DEPS=$(bash scripts/windows-deps.sh)
export FINDLARK_WINDOWS_DEPS
# Afresh: the dependency folder changes with their versions, and the cache would keep the old.
cmake --preset win-cross --fresh >/dev/null
cmake --build --preset win-cross -j "${JOBS:-$(nproc)}" --target findlark-cli
cd build-win
cpack -G ZIP >/dev/null
ls -1 "$PWD"/findlark-*-win64.zip
