#!/usr/bin/env bash
# Result selectors through the CLI: `engines` names the blocks whose selectors cannot work,
# `try` shows each result found (links resolved against the page the HEAD answer sent the GET
# to) or why nothing was, and a search goes on past an engine whose selectors fail, whose page
# is then empty.
#   cli_selectors.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
. "$(dirname "$0")/../support/e2e.sh"

# HEAD /find answers with a redirect to /list/ on the same server, GET /list/ with a page of today's shape.
python3 - >"$work/port" <<'PY' &
import http.server, socketserver, threading, time
page = (b'<html><head><meta charset="utf-8"></head><body><nav><a href="/">Start</a> '
        b'<a href="/hilfe">Hilfe</a></nav><ol><li class="hit"><a href="eintrag/1"><img src="t.png">'
        b'</a><h3><a href="eintrag/1">K\xc3\xa4se &amp; Brot</a></h3><p>Erster Treffer</p></li>'
        b'<li class="hit"><h3><a href="//andere.example/2">Zweiter</a></h3></li></ol>'
        b'<p class="pager"><a href="?s=2">weiter</a></p></body></html>')
class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"
    def log_message(self, *args): pass
    def do_HEAD(self):
        self.send_response(302)
        self.send_header("Location", "http://127.0.0.1:%d/list/" % server.server_address[1])
        self.end_headers()
    def do_GET(self):
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.end_headers(); self.wfile.write(page)
server = socketserver.ThreadingTCPServer(("127.0.0.1", 0), Handler)
print("port", server.server_address[1], flush=True)
threading.Thread(target=server.serve_forever, daemon=True).start()
time.sleep(300)
PY
pids+=($!)
for _ in $(seq 100); do grep -q '^port ' "$work/port" 2>/dev/null && break; sleep 0.05; done
port=$(awk '{print $2}' "$work/port")
[ -n "$port" ] || fail "page server did not start"

block() {  # block NAME LINE12: a GET engine on the page server without markers
  printf '%s\r\n' "$1" FALSE TRUE "http://127.0.0.1:$port/find?q=" "" "" "" 0 0 "" "" "$2" "--"
}
data=$work/data
mkdir "$data"
{
  block Heute "fl: r=//li[@class='hit']; l=h3/a/@href; t=h3/a; s=p"
  block Kaputt "fl: r=//li[@class="
  block Zahl "fl: r=//li; t=count(a)"
} >"$data/ENGINES.CFG"

set +e
"$cli" engines --data-dir "$data" >"$work/out" 2>"$work/err"; rc=$?
set -e
[ $rc -eq 2 ] || fail "engines exited $rc with bad selectors"
[ "$(cut -f3 "$work/out" | tr '\n' ' ')" = "Heute Kaputt Zahl " ] || fail "listed $(cat "$work/out")"
[ "$(cat "$work/err")" = "Definition 2 (Kaputt): r= ist kein gültiger XPath-Ausdruck (Ausdruck fehlerhaft): //li[@class=
Definition 3 (Zahl): t= liefert weder Knoten noch Text: count(a)" ] || fail "said $(cat "$work/err")"

"$cli" try --data-dir "$data" 1 x >"$work/out" 2>&1 || { cat "$work/out"; fail "try 1 exited $?"; }
for text in "Results: 2" "  1. Käse & Brot" "     http://127.0.0.1:$port/list/eintrag/1" \
  "     Erster Treffer" "  2. Zweiter" "     http://andere.example/2" "     (s= found nothing)" \
  "Hits: 2"; do
  grep -qxF -- "$text" "$work/out" || { cat "$work/out"; fail "try 1 lacks '$text'"; }
done
"$cli" try --data-dir "$data" 2 x >"$work/out" 2>&1 || { cat "$work/out"; fail "try 2 exited $?"; }
grep -qxF "Selection failed: r= ist kein gültiger XPath-Ausdruck (Ausdruck fehlerhaft): //li[@class=" \
  "$work/out" || { cat "$work/out"; fail "try 2 gave no reason"; }
grep -qx "Hits: 0" "$work/out" || fail "try 2 found hits"

# The search asks all three; the two that fail give empty pages, the meta page has the others.
"$cli" search --data-dir "$data" --engines 1-3 x >"$work/out" 2>&1 || { cat "$work/out"; fail "search exited $?"; }
page_of() { grep -l "Suchergebnisse von  <B>$1</B>" "$data"/*.html; }
for name in Kaputt Zahl; do
  ! grep -q '<P><A HREF' "$(page_of $name)" || fail "$name has hits"
done
[ "$(grep -c '^<P><A HREF' "$(page_of Heute)")" -eq 2 ] || fail "Heute's page lacks its hits"
meta=$(grep -l "Zusammenfassung der Suchergebnisse (2)" "$data"/*.html) || fail "no meta page with 2 hits"
grep -qF "<P><A HREF=\"http://andere.example/2\">Zweiter<BR></A>Keine Beschreibung verf" "$meta" ||
  fail "meta page lacks the second hit"
echo "cli_selectors: all checks passed"
