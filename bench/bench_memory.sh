#!/usr/bin/env bash
# Peak memory of one findlark-cli search against hostile input: a 300 MB answer in three line
# shapes, a 1 GiB ZEB.CFG, an ENGINES.CFG with a 256 MiB line, and 36 engines whose answers
# never end, asked 12 and 36 at a time (--parallel). Prints the peak resident set size of each
# run (getrusage of the finished child) next to the goal of 4 x the body limit + 64 MiB.
#   bench/bench_memory.sh [BUILD_DIR]      (default: build)
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$src/build}
cli=$build/src/cli/findlark-cli
[ -x "$cli" ] || { echo "no $cli: build first" >&2; exit 2; }
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

start_engine() {  # DATA_DIR [hostile_engine.py options]
  local dir=$1; shift
  python3 "$src/tests/support/net/hostile_engine.py" --data-dir "$dir" --lifetime 600 "$@" >"$dir.port" &
  pids+=($!)
  for _ in $(seq 100); do grep -q '^port ' "$dir.port" 2>/dev/null && break; sleep 0.05; done
}

# Runs the search in DATA_DIR (on engine 1, or with the search options given) and prints
# "peak_MiB seconds exit_status".
peak() {
  local dir=$1; shift
  python3 - "$cli" "$dir" "${@:---engines 1}" <<'PY'
import resource, subprocess, sys, time
t = time.monotonic()
rc = subprocess.call([sys.argv[1], "search", "--data-dir", sys.argv[2]] + sys.argv[3].split() +
                     ["--on-error", "skip", "x"], stdin=subprocess.DEVNULL,
                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
kib = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
print("%.0f %.1f %d" % (kib / 1024, time.monotonic() - t, rc))
PY
}

goal=$((4 * 32 + 64))
printf '%-44s %9s %8s %5s\n' "case" "peak MiB" "seconds" "exit"
report() { read -r mib secs rc; printf '%-44s %9s %8s %5s\n' "$1" "$mib" "$secs" "$rc"; }

for shape in "100-byte lines:100" "16-byte lines:16" "1 MiB lines:1048576"; do
  name=${shape%%:*}; line=${shape##*:}
  d=$work/body$line
  start_engine "$d" --body-mb 300 --line "$line"
  peak "$d" | report "300 MB answer, $name"
done

d=$work/zeb
start_engine "$d" --body-mb 1
truncate -s 1G "$d/ZEB.CFG"
peak "$d" | report "1 GiB ZEB.CFG, 1 MB answer"

d=$work/cfg
start_engine "$d" --body-mb 1
python3 - "$d/ENGINES.CFG" <<'PY'
import sys
path = sys.argv[1]
lines = open(path, "rb").read().split(b"\r\n")
lines[4] = b"&" + b"x" * (256 << 20)  # the URL suffix: a field of 255 characters
open(path, "wb").write(b"\r\n".join(lines))
PY
peak "$d" | report "ENGINES.CFG with a 256 MiB line, 1 MB answer"

# Hostile pages for the HTML parser of result selectors, each also merged by lines alone: the
# parse must stay within the same memory and take no longer than the merge of the same page.
for shape in lines nest attrs laughs refs; do
  for how in "--selectors:selectors" ":lines"; do
    opt=${how%%:*}; name=${how##*:}
    d=$work/$shape$name
    start_engine "$d" --body-mb 300 --shape "$shape" $opt
    peak "$d" | report "300 MB of $shape, by $name"
  done
done

for n in 12 36; do
  d=$work/parallel$n
  start_engine "$d" --engines 36
  peak "$d" "--engines 1-36 --parallel $n" | report "36 endless answers, --parallel $n"
done

echo "goal: every peak below $goal MiB (4 x 32 MiB body limit + 64 MiB)"
