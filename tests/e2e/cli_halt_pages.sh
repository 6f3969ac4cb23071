#!/usr/bin/env bash
# Ctrl-C in findlark-cli search during the HEAD, during the GET (its answer not begun) and
# during the wait after a failure: the halted engine is kept with a page of what arrived, and
# neither RESULT.DAT nor Suchergebnis.htm (single results on) points at a missing page.
#   cli_halt_pages.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
. "$(dirname "$0")/../support/e2e.sh"
wait_for() { for _ in $(seq 200); do [ -e "$1" ] && return 0; sleep 0.05; done; return 1; }

# check_links DATA_DIR: every page named by the archive and linked by the overview page exists.
check_links() {
  python3 - "$1" <<'PY'
import re, sys, os
d = sys.argv[1]
data = open(os.path.join(d, "RESULT.DAT"), "rb").read()
assert len(data) == 2600, "archive of %d bytes" % len(data)
named = 0
# 73 names of 1 + 20 bytes from offset 262, then 73 ids of 1 + 10 bytes: the layout of a
# search record.
names_at, ids_at = 262, 1795
for k in range(73):
    name = data[names_at + k * 21 + 1: names_at + k * 21 + 1 + data[names_at + k * 21]]
    pid = data[ids_at + k * 11 + 1: ids_at + k * 11 + 1 + data[ids_at + k * 11]]
    if name:
        named += 1
        assert os.path.isfile(os.path.join(d, pid.decode() + ".html")), "entry %d (%s) names a missing page" % (k + 1, name)
assert named >= 2, "only %d entries" % named
page = open(os.path.join(d, "Suchergebnis.htm"), "rb").read().decode("cp1252")
links = re.findall(r'HREF="([A-Z]{10})\.html"', page)
assert len(links) >= 2, "links: %r" % links
for l in links:
    assert os.path.isfile(os.path.join(d, l + ".html")), "the overview links to the missing %s.html" % l
PY
}

for phase in head get failure; do
  data=$work/$phase
  mkdir -p "$data"
  python3 - "$data" "$phase" <<'PY' &
import socket, sys, time, struct
d, phase = sys.argv[1], sys.argv[2]
s = socket.socket(); s.bind(("127.0.0.1", 0)); s.listen(8)
url = "http://127.0.0.1:%d/?q=" % s.getsockname()[1]
block = ["Alpha", "FALSE", "TRUE", url, "", "", "", "0", "0", "", "", "", "--"]
open(d + "/ENGINES.CFG", "wb").write(("\r\n".join(block) + "\r\n").encode())
# Settings with the single results on, slot 1 ticked, a time-out of 30 s.
rec = bytearray(2216)
rec[2051] = rec[2052] = rec[2053] = 1
rec[2058:2060] = struct.pack("<H", 8080)
rec[2060] = 30
rec[2061] = 1
rec[2208:2212] = struct.pack("<i", -1)
open(d + "/ZEB.CFG", "wb").write(bytes(rec))
conns = []
s.settimeout(1)
deadline = time.time() + 120
n = 0
while time.time() < deadline:
    try:
        c = s.accept()[0]
    except socket.timeout:
        continue
    n += 1
    c.recv(4096)
    if phase == "get" and n == 1:
        c.sendall(b"HTTP/1.0 200 OK\r\n\r\n"); c.close()
    elif phase == "get":
        c.sendall(b"HTTP/1.0 200 OK\r\n\r\n")
    elif phase == "failure":
        c.sendall(b"HTTP/1.0 404 Not Found\r\n\r\n"); c.close()
    conns.append(c)
    open(d + "/asked%d" % n, "w").close()
PY
  pids+=($!)
  wait_for "$data/ZEB.CFG" || fail "$phase: the engine did not start"
  "$cli" search --data-dir "$data" --on-error skip x </dev/null >"$work/out" 2>"$work/err" &
  run=$!
  ( sleep 30; kill -KILL $run 2>/dev/null ) & pids+=($!)
  case $phase in
    head) wait_for "$data/asked1" ;;
    get) wait_for "$data/asked2" ;;
    failure) wait_for "$data/asked1" ;;  # then three seconds of waiting before the error
  esac || fail "$phase: the engine was never asked"
  sleep 1
  kill -INT $run
  set +e; wait $run; rc=$?; set -e
  [ $rc -eq 1 ] || fail "$phase: exit $rc: $(cat "$work/err")"
  grep -qx "Suche durch Benutzeranforderung abgebrochen!" "$work/err" || fail "$phase: no halt notice"
  meta=$(sed -n 's/^Gesamtergebnis: \(.*\) (0 Treffer)$/\1/p' "$work/out")
  [ -f "$meta" ] || fail "$phase: the printed meta page $meta is missing: $(cat "$work/out")"
  check_links "$data" || fail "$phase: a record or link points at a missing page"
  echo "$phase: halted, every page there"
done
echo "cli_halt_pages: all checks passed"
