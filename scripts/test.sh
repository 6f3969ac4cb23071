#!/usr/bin/env bash
# Sets everything up, then builds and runs every test twice: a normal build and an
# AddressSanitizer + UndefinedBehaviorSanitizer build, both with warnings as errors; the
# result-processing tests once more on the form of the scans that compilers without vector
# types build. Then every fuzz target runs for 20 seconds. First of all, every C++ file must be formatted.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

echo "== format"
bash scripts/check-format.sh

jobs=$(nproc)
for preset in ci ci-asan; do
  echo "== $preset: configure and build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "== $preset: tests"
  ctest --preset "$preset" -j "$jobs"
done

echo "== plain-lanes: the result processing built without vector types"
cmake --preset plain-lanes >/dev/null
cmake --build --preset plain-lanes -j "$jobs" --target test_core_results
build-plain-lanes/tests/test_core_results --gtest_brief=1

echo "== fuzz: 20 s per target"
bash scripts/fuzz.sh 20
