#!/usr/bin/env bash
# Wall time of the window's search, from the click on "Suche starten" to the statistics
# dialog, on the offscreen platform against the demo engine server held back 200 ms: 36 engines
# asked at once ("Suchmaschinen gleichzeitig abfragen" ticked; median of several runs) and, with
# the box unticked, one after another (one run).
#   bench/bench_window.sh [BUILD_DIR] [RUNS]      (default: build, 7 runs)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-7}
window=$build/bench/bench_window
[ -x "$window" ] || { echo "no $window: build first (cmake --preset default && cmake --build build)" >&2; exit 2; }
export QT_QPA_PLATFORM=offscreen QT_QPA_OFFSCREEN_NO_GLX=1 LC_ALL=C.UTF-8
python3 - "$window" "$runs" <<'PY'
import shutil, statistics, subprocess, sys, tempfile

sys.path.insert(0, "bench")
from demo_data import start_server, data_dir

window, runs = sys.argv[1], int(sys.argv[2])
work = tempfile.mkdtemp(prefix="findlark-bench-window-")
server = None
try:
    server, demo, _ = start_server(work, 200)
    print("%-9s %-8s %-22s %12s" % ("engines", "latency", "asked", "median wall"))
    for count, at_once, n in ((36, 1, runs), (36, 0, 1)):
        d = data_dir(work, demo, count, "window-%d" % count)
        r = subprocess.run([window, d, str(count), str(at_once), str(n)],
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        if r.returncode != 0:
            sys.exit("window run failed:\n" + r.stderr)
        times = [int(line) for line in r.stdout.split()]
        print("%-9d %-8s %-22s %9.1f ms" % (count, "200 ms",
                                           "at once" if at_once else "one after another",
                                           statistics.median(times)))
finally:
    if server:
        server.terminate()
    shutil.rmtree(work, ignore_errors=True)
PY
