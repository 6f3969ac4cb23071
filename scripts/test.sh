#!/usr/bin/env bash
# Sets everything up, then builds and runs every test twice: a normal build and an
# AddressSanitizer + UndefinedBehaviorSanitizer build, both with warnings as errors; the
# result-processing tests once more on the form of the scans that compilers without vector
# types build; then the Windows build (mingw-w64) with its tests and an end-to-end search
# under wine. Then every fuzz target runs for 20 seconds. First of all, every C++ file must be
# formatted and no layer may include a higher one. JOBS sets the parallelism (default: every
# core).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

echo "== format"
bash scripts/check-format.sh

echo "== layers"
bash scripts/check-includes.sh

jobs=${JOBS:-$(nproc)}
for preset in ci ci-asan; do
  echo "== $preset: configure and build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "== $preset: tests"
  ctest --preset "$preset" -j "$jobs"
done

echo "== tidy: the C++ files of src/ that the last commit changed"
bash scripts/tidy.sh HEAD~1 build-ci

echo "== plain-lanes: the result processing built without vector types"
cmake --preset plain-lanes >/dev/null
cmake --build --preset plain-lanes -j "$jobs" --target test_core_results
build-plain-lanes/tests/test_core_results --gtest_brief=1

echo "== windows: dependencies (built once, then kept), cross build, tests under wine"
FINDLARK_WINDOWS_DEPS=$(JOBS=$jobs bash scripts/windows-deps.sh)
export FINDLARK_WINDOWS_DEPS
# Afresh: the dependency folder changes with their versions, and the cache would keep the old.
cmake --preset win-cross --fresh >/dev/null
cmake --build --preset win-cross -j "$jobs"
# A wine prefix of the build's own, made before the tests start so they do not race to make it.
export WINEPREFIX=$PWD/build-win/wine WINEDEBUG=-all
wineboot --init >/dev/null 2>&1
ctest --preset win-cross -j "$jobs"
echo "== windows-msvc: the preset and vcpkg.json (configuring needs Windows and cl)"
bash tests/e2e/windows/msvc_preset.sh .

echo "== fuzz: 20 s per target"
bash scripts/fuzz.sh 20
