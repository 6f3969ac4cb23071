#!/usr/bin/env bash
# Builds the Debian package findlark_<version>_amd64.deb in build-package/ (a release build
# without tests and benchmarks) and prints its path.
#   scripts/package.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

cmake --preset package >/dev/null
cmake --build --preset package -j "$(nproc)"
cd build-package
cpack -G DEB >/dev/null
ls -1 "$PWD"/findlark_*_*.deb
