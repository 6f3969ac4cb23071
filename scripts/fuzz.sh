#!/usr/bin/env bash
# Builds the libFuzzer targets (preset "fuzz": clang with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for SECONDS (default 60), or only the named ones:
#   scripts/fuzz.sh [SECONDS] [TARGET...]      e.g. scripts/fuzz.sh 20 split_url
# Each run starts from the seeds in tests/fuzz/corpus/TARGET and grows its own copy in
# build-fuzz/corpus/TARGET; a crash is kept in build-fuzz/artifacts/TARGET and ends the
# script with status 1 once every target has run.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"

targets=("$@")
if ((${#targets[@]} == 0)); then
  for src in tests/fuzz/fuzz_*.cpp; do
    name=$(basename "$src" .cpp)
    targets+=("${name#fuzz_}")
  done
fi

failed=()
for name in "${targets[@]}"; do
  corpus=build-fuzz/corpus/$name
  artifacts=build-fuzz/artifacts/$name
  mkdir -p "$corpus" "$artifacts"
  cp -n tests/fuzz/corpus/"$name"/* "$corpus"/ 2>/dev/null || true
  # Archives need room for a few whole records; every other input stays small and fast.
  max_len=4096
  [ "$name" = archive_summary ] && max_len=11000
  echo "== fuzz $name: $seconds s"
  if ! build-fuzz/tests/fuzz/fuzz_"$name" -max_total_time="$seconds" -max_len="$max_len" \
      -timeout=25 -print_final_stats=1 -artifact_prefix="$artifacts"/ "$corpus" 2>build-fuzz/fuzz_"$name".log; then
    tail -n 60 build-fuzz/fuzz_"$name".log
    failed+=("$name")
  else
    grep -E '^(#[0-9]+ *DONE|stat::number_of_executed_units|stat::peak_rss_mb)' build-fuzz/fuzz_"$name".log || true
  fi
done

if ((${#failed[@]})); then
  echo "fuzz: failed: ${failed[*]} (inputs in build-fuzz/artifacts)" >&2
  exit 1
fi
