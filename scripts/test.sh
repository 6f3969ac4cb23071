#!/usr/bin/env bash
# Sets everything up, then builds and runs every test twice: a normal build and an
# AddressSanitizer + UndefinedBehaviorSanitizer build, both with warnings as errors. Then
# every fuzz target runs for 20 seconds. First of all, every C++ file must be formatted.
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

echo "== fuzz: 20 s per target"
bash scripts/fuzz.sh 20
