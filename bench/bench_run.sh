#!/usr/bin/env bash
# Wall time of `findlark-cli search` against the demo engine server: 8 and 36 engines, answers
# at once and held back 200 ms, asked one after another (--parallel 1) and all at once
# (--parallel 36). Prints the median of several runs, the time per engine, and for comparison
# the bare HEAD and GET exchange with the same server.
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

cli, runs = sys.argv[1], int(sys.argv[2])
work = tempfile.mkdtemp(prefix="findlark-bench-")

def start_server(latency):
    data = os.path.join(work, "demo-%d" % latency)
    proc = subprocess.Popen([sys.executable, "demo/demo_engines.py", "--data-dir", data,
                             "--lifetime", "3600", "--latency", str(latency)],
                            stdout=subprocess.PIPE, text=True)
    port = int(proc.stdout.readline().split()[1])
    return proc, data, port

def engine_blocks(data):
    # The demo's engine blocks (13 lines each), without the TLS engine.
    text = open(os.path.join(data, "ENGINES.CFG"), "rb").read().decode("cp1252")
    lines = text.split("\r\n")
    blocks = [lines[i:i + 13] for i in range(0, len(lines) - 12, 13)]
    return [b for b in blocks if b[0] and "https://" not in b[3]]

def data_dir(demo, count, name):
    # `count` engines in slots 1 to count, cycling through the demo's engines.
    d = os.path.join(work, name)
    os.makedirs(d, exist_ok=True)
    blocks = engine_blocks(demo)
    out = []
    for k in range(count):
        b = list(blocks[k % len(blocks)])
        b[0] = "%s %d" % (b[0], k + 1)
        out += b
    open(os.path.join(d, "ENGINES.CFG"), "wb").write(("\r\n".join(out) + "\r\n").encode("cp1252"))
    return d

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
    for latency in (0, 200):
        proc, demo, port = start_server(latency)
        servers.append(proc)
        bare[latency] = bare_exchange(port, 200 if latency == 0 else 3)
        for count in (8, 36):
            d = data_dir(demo, count, "run-%d-%d" % (latency, count))
            for parallel in (1, 36):
                slow = latency > 0 and parallel == 1
                wall = time_cli(d, count, parallel, max(1, runs // 2) if slow else runs)
                print("%-9d %-8s %-11d %9.1f ms %9.2f ms" % (count, "%d ms" % latency, parallel,
                                                              wall * 1000, wall * 1000 / count))
    for latency, t in bare.items():
        print("bare HEAD and GET with the same server, %d ms latency: %.2f ms per engine" % (latency, t * 1000))
finally:
    for p in servers:
        p.terminate()
    shutil.rmtree(work, ignore_errors=True)
PY
