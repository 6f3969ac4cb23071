#!/usr/bin/env bash
# Sets up, builds and starts the Findlark window with DATA_DIR as its data directory
# (the folder holding ENGINES.CFG). Without a display it runs under Xvfb, headless.
#   scripts/run-gui.sh DATA_DIR
set -euo pipefail
if [ $# -ne 1 ]; then
  echo "usage: $0 DATA_DIR" >&2
  exit 2
fi
root="$(cd "$(dirname "$0")/.." && pwd)"
data="$(cd "$1" && pwd)"
cd "$root"
bash scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target findlark >/dev/null

cd "$data"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: Findlark runs headless under Xvfb (nothing to see; stop it with Ctrl-C)."
  exec xvfb-run -a "$root/build/src/gui/findlark"
fi
exec "$root/build/src/gui/findlark"
