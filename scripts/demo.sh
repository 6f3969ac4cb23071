#!/usr/bin/env bash
# Findlark's main job on the bundled demo engines, without internet: sets everything up,
# builds, starts the demo engine server on 127.0.0.1 and runs Findlark on a fresh demo data
# directory (build/demo-data).
#   scripts/demo.sh [--gui] [WORD...]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
gui=0
if [ "${1:-}" = "--gui" ]; then gui=1; shift; fi
words=("$@")
[ ${#words[@]} -gt 0 ] || words=(Hausboot mieten Müritz)

bash scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" >/dev/null

data=$root/build/demo-data
mkdir -p "$data"
out=$(mktemp)
python3 demo/demo_engines.py --data-dir "$data" --lifetime 1800 >"$out" &
server=$!
trap 'kill $server 2>/dev/null || true; rm -f "$out"' EXIT
for _ in $(seq 50); do grep -q '^port ' "$out" && break; sleep 0.1; done
echo "Demo engines on 127.0.0.1:$(awk '{print $2}' "$out"), data directory $data"

if [ $gui -eq 1 ]; then
  cd "$data"
  if [ -z "${DISPLAY:-}" ]; then
    echo "No DISPLAY: starting the window on a virtual X server (xvfb-run)."
    xvfb-run -a "$root/build/src/gui/findlark"
  else
    "$root/build/src/gui/findlark"
  fi
  exit 0
fi

"$root/build/src/cli/findlark-cli" engines --data-dir "$data"
