#!/usr/bin/env bash
# Wall time of `findlark-cli search` against the demo engine server: 8 and 36 engines, answers
# at once and held back 200 ms, asked one after another (--parallel 1) and all at once
# (--parallel 36, where each engine's GET goes out with its HEAD). Prints the median of several
# runs, the time per engine, for comparison the bare HEAD and GET exchange with the same server,
# and how close asking at once comes to one latency plus the run without latency.
#   bench/bench_run.sh [BUILD_DIR] [RUNS]      (default: build, 7 runs; 3 for the slow cases)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-7}
cli=$build/src/cli/findlark-cli
[ -x "$cli" ] || { echo "no $cli: build first (cmake --preset default && cmake --build build)" >&2; exit 2; }
export LC_ALL=C.UTF-8
python3 - "$cli" "$runs" <<'PY'
import http.client, os, re, shutil, statistics, subprocess, sys, tempfile, time

sys.path.insert(0, "bench")
from demo_data import start_server, data_dir

cli, runs = sys.argv[1], int(sys.argv[2])
work = tempfile.mkdtemp(prefix="findlark-bench-")

def clean(d):
    for f in os.listdir(d):
        if f != "ENGINES.CFG":
            os.remove(os.path.join(d, f))

def time_cli(d, count, parallel, n):
    times = []
    for _ in range(n):
        clean(d)
        start = time.perf_counter()
        r = subprocess.run([cli, "search", "--data-dir", d, "--engines", "1-%d" % count,
                            "--on-error", "skip", "--parallel", str(parallel), "Hausboot", "mieten"],
                           stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        times.append(time.perf_counter() - start)
        if r.returncode != 0 or b"Fehler bei Abfrage: 0" not in r.stdout:
            sys.exit("run failed:\n" + r.stdout.decode("utf-8", "replace"))
    return statistics.median(times)

def bare_exchange(port, n=200):
    # HEAD then GET, each on a connection of its own, as the client does.
    def once():
        for method in ("HEAD", "GET"):
            c = http.client.HTTPConnection("127.0.0.1", port)
            c.request(method, "/search/alpha?q=Hausboot+mieten&lang=de")
            c.getresponse().read()
            c.close()
    once()
    start = time.perf_counter()
    for _ in range(n):
        once()
    return (time.perf_counter() - start) / n

servers = []
try:
    print("%-9s %-8s %-11s %12s %12s" % ("engines", "latency", "--parallel", "median wall", "per engine"))
    bare = {}
    walls = {}
    for latency in (0, 200):
        proc, demo, port = start_server(work, latency)
        servers.append(proc)
        bare[latency] = bare_exchange(port, 200 if latency == 0 else 3)
        for count in (8, 36):
            d = data_dir(work, demo, count, "run-%d-%d" % (latency, count))
            for parallel in (1, 36):
                slow = latency > 0 and parallel == 1
                wall = time_cli(d, count, parallel, max(1, runs // 2) if slow else runs)
                walls[(count, latency, parallel)] = wall
                print("%-9d %-8s %-11d %9.1f ms %9.2f ms" % (count, "%d ms" % latency, parallel,
                                                              wall * 1000, wall * 1000 / count))
    for latency, t in bare.items():
        print("bare HEAD and GET with the same server, %d ms latency: %.2f ms per engine" % (latency, t * 1000))
    # With the early GET an engine costs one round trip: asking at once should take one
    # latency more than the same run without latency.
    for count in (8, 36):
        goal = 0.200 + walls[(count, 0, 36)]
        print("early GET, %d engines, --parallel 36: %.1f ms at 200 ms against 200 ms + %.1f ms "
              "at 0 ms = %.1f ms (%+.1f %%)" % (count, walls[(count, 200, 36)] * 1000,
                                                walls[(count, 0, 36)] * 1000, goal * 1000,
                                                (walls[(count, 200, 36)] / goal - 1) * 100))
finally:
    for p in servers:
        p.terminate()
    shutil.rmtree(work, ignore_errors=True)
PY
