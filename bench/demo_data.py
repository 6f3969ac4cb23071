"""The demo engines for the benchmarks: the server, held back by a latency, and data folders
of N engines in slots 1 to N, cycling through the demo's plain-HTTP engines."""
import os
import subprocess
import sys


def start_server(work, latency):
    """Starts demo/demo_engines.py on a data folder below `work`; (process, folder, port)."""
    data = os.path.join(work, "demo-%d" % latency)
    proc = subprocess.Popen([sys.executable, "demo/demo_engines.py", "--data-dir", data,
                             "--lifetime", "3600", "--latency", str(latency)],
                            stdout=subprocess.PIPE, text=True)
    port = int(proc.stdout.readline().split()[1])
    return proc, data, port


def engine_blocks(demo):
    # The demo's engine blocks (13 lines each), without the TLS engine.
    text = open(os.path.join(demo, "ENGINES.CFG"), "rb").read().decode("cp1252")
    lines = text.split("\r\n")
    blocks = [lines[i:i + 13] for i in range(0, len(lines) - 12, 13)]
    return [b for b in blocks if b[0] and "https://" not in b[3]]


def data_dir(work, demo, count, name):
    """A folder below `work` whose ENGINES.CFG has `count` engines in slots 1 to count."""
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
