#!/usr/bin/env bash
# Saves a PNG of every window (the main window on each tab, during a run and after it, the
# About box, the first-start hint, the Options dialog on each tab, the two dialogs of a run,
# the splash) into build/screenshots/, drawn on Qt's
# offscreen platform: at the designed 120 pixels per inch, at 96 (build/screenshots/96dpi/)
# and at 144 (build/screenshots/144dpi/).
#   scripts/screenshots.sh [DATA_DIR]   DATA_DIR holds the ENGINES.CFG to show; default: demo/
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target findlark-screenshots >/dev/null

out=build/screenshots
mkdir -p "$out"
data="${1:-}"
if [ -z "$data" ]; then
  if [ -f demo/ENGINES.CFG ]; then
    data=demo
  else
    # No demo data yet: a few made-up engines, so the boxes have names.
    data="$out/data"
    mkdir -p "$data"
    python3 - "$data/ENGINES.CFG" <<'PY'
import sys
names = ["Beispiel %d" % k for k in range(1, 25)] + [""] * 6 + ["Spezial %d" % k for k in range(1, 7)]
block = "{}\r\nFALSE\r\nTRUE\r\nhttp://127.0.0.1/suche?q=\r\n\r\n<ol>\r\n</ol>\r\n0\r\n0\r\n\r\n\r\n\r\n\r\n"
open(sys.argv[1], "wb").write("".join(block.format(n) for n in names).encode("cp1252"))
PY
  fi
fi

export QT_QPA_PLATFORM=offscreen
build/src/gui/findlark-screenshots --out "$out" --data-dir "$data" --dpi 120
build/src/gui/findlark-screenshots --out "$out/96dpi" --data-dir "$data" --dpi 96
build/src/gui/findlark-screenshots --out "$out/144dpi" --data-dir "$data" --dpi 144
