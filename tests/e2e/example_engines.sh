#!/usr/bin/env bash
# Every block of the example ENGINES.CFG against a small page of the structure its engine is
# known to answer with (tests/data/engines/HOST.html: several links per result, a navigation
# bar, a pager, results on one line), served on 127.0.0.1: the request the block makes, the
# results its selectors find and the hits the merge takes from them. The live
# engines cannot be reached from here; this checks the blocks against their pages as known.
#   example_engines.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
. "$(dirname "$0")/../support/e2e.sh"

# Serves /HOST/... with HOST.html and logs each request's path; writes the engine file with
# every request address moved from https://HOST/ to that server (base links stay).
data=$work/data
mkdir -p "$data"
python3 - "$src/tests/data/engines" "$src/packaging/examples/ENGINES.CFG" "$data" "$work/requests" >"$work/port" <<'PY' &
import http.server, os, socketserver, sys, threading, time
pages, example, data, log = sys.argv[1:5]

class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"
    def log_message(self, *args): pass
    def answer(self, body):
        host = self.path.split("/")[1]
        path = os.path.join(pages, host + ".html")
        with open(log, "a") as f: f.write(self.command + " " + self.path + "\n")
        if not os.path.isfile(path):
            self.send_response(404); self.end_headers(); return
        page = open(path, "rb").read()
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(page)))
        self.end_headers()
        if body: self.wfile.write(page)
    def do_HEAD(self): self.answer(False)
    def do_GET(self): self.answer(True)

server = socketserver.ThreadingTCPServer(("127.0.0.1", 0), Handler)
port = server.server_address[1]
lines = open(example, "rb").read().split(b"\r\n")
for i in range(3, len(lines), 13):  # line 4 of every block: the request address
    if lines[i].startswith(b"https://"):
        lines[i] = b"http://127.0.0.1:%d/" % port + lines[i][len(b"https://"):]
open(os.path.join(data, "ENGINES.CFG"), "wb").write(b"\r\n".join(lines))
print("port", port, flush=True)
threading.Thread(target=server.serve_forever, daemon=True).start()
time.sleep(300)
PY
pids+=($!)
for _ in $(seq 100); do grep -q '^port ' "$work/port" 2>/dev/null && break; sleep 0.05; done
grep -q '^port ' "$work/port" || fail "page server did not start"

"$cli" engines --data-dir "$data" >"$work/engines" 2>"$work/err" || fail "engines: $(cat "$work/err")"
[ ! -s "$work/err" ] || fail "the example engine file gave a message: $(cat "$work/err")"

# check SLOT WORD REQUEST N TEXT...: the request path; N results found by the block's selectors
# and N hits taken by the merge (every result once: no breadcrumb, section, thumbnail, pager,
# navigation or sister-project link); and lines of the output.
check() {
  local slot=$1 word=$2 request=$3 n=$4; shift 4
  : >"$work/requests"
  "$cli" try --data-dir "$data" "$slot" "$word" >"$work/out" 2>&1 || { cat "$work/out"; fail "try $slot exited $?"; }
  grep -qxF "GET $request" "$work/requests" || { cat "$work/requests"; fail "slot $slot asked otherwise"; }
  grep -qx "Results: $n" "$work/out" || { cat "$work/out"; fail "slot $slot: not $n results"; }
  grep -qx "Hits: $n" "$work/out" || { cat "$work/out"; fail "slot $slot: not $n hits"; }
  for text in "$@"; do
    [ "$(grep -cxF -- "$text" "$work/out")" -eq 2 ] || { cat "$work/out"; fail "slot $slot: '$text' not once as a result and once as a hit"; }
  done
}

check 1 haus "/de.wikipedia.org/w/index.php?search=haus&title=Spezial:Suche&fulltext=1&ns0=1" 3 \
  "  1. Haus" "     https://de.wikipedia.org/wiki/Haus" \
  "     Ein Haus ist ein Gebaeude, das Menschen als Wohnung dient." \
  "  2. Hausboot" "     https://de.wikipedia.org/wiki/Hausboot" \
  "  3. Haus am See" "     https://de.wikipedia.org/wiki/Haus_am_See" \
  "     Lied von Peter Fox aus dem Jahr 2008."
check 2 haus "/de.wiktionary.org/w/index.php?search=haus&title=Spezial:Suche&fulltext=1&ns0=1" 2 \
  "  1. Haus" "     https://de.wiktionary.org/wiki/Haus" \
  "  2. Hausaufgabe" "     https://de.wiktionary.org/wiki/Hausaufgabe" \
  "     Aufgabe, die zu Hause zu erledigen ist"
check 19 house "/en.wikipedia.org/w/index.php?search=house&title=Special:Search&fulltext=1&ns0=1" 2 \
  "  1. House" "     https://en.wikipedia.org/wiki/House" \
  "  2. House music" "     https://en.wikipedia.org/wiki/House_music"
check 20 house "/www.mojeek.com/search?q=house" 4 \
  "  1. The House Book" "     https://www.example-house.org/" \
  "     Everything about building a house of your own." \
  "  2. Houseboats for rent" "     https://houseboats.example.net/list" \
  "  3. Tiny houses" "     http://www.tinyhouse.example/" \
  "  4. House plans" "     https://plans.example.com/house?id=7&v=2"
check 21 house "/search.marginalia.nu/search?query=house" 3 \
  "  1. An old house in the woods" "     https://oldhouse.example.org/" \
  "     Notes on restoring a house built in 1890." \
  "  2. House music on a small web" "     https://small.example.com/house.html" \
  "  3. Brick house" "     http://www.brickhouse.example/"
check 22 house "/wiby.me/?q=house" 3 \
  "  1. My Little House Page" "     http://www.housesite.example/" \
  "     Pictures of a small house and its garden." \
  "  2. The Retro House" "     https://retro.example.org/house/" \
  "  3. House on wiby" "     https://wiby.me/wiki/house.html"

# Every engine of the file has its check above.
[ "$(wc -l <"$work/engines")" -eq 6 ] || { cat "$work/engines"; fail "the example holds other engines than those checked"; }
echo "example_engines: all checks passed"
