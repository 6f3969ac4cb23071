#!/usr/bin/env bash
# findlark-cli search --json: the ranked hits of a search on the demo engines and one engine
# that cannot be reached, as JSON on standard output (the run's lines then go to stderr) or
# in a file beside the usual output.
#   cli_json.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
. "$(dirname "$0")/../support/e2e.sh"

data=$work/demo
start_demo "$data" "$work/port"
# The first free slot of the first two tabs gets an engine on a port that nobody listens on.
python3 - "$data/ENGINES.CFG" <<'PY'
import socket, sys
s = socket.socket(); s.bind(("127.0.0.1", 0)); port = s.getsockname()[1]; s.close()
path = sys.argv[1]
lines = open(path, "rb").read().decode("cp1252").split("\r\n")
for k in range(36):
    if lines[k * 13] == "":
        lines[k * 13:k * 13 + 12] = ["Kaputt", "FALSE", "TRUE", "http://127.0.0.1:%d/?q=" % port,
                                     "", "", "", "0", "0", "", "", ""]
        break
open(path, "wb").write("\r\n".join(lines).encode("cp1252"))
PY

check_json() {  # FILE: parses, ranks from 1, names engines, holds the umlaut as UTF-8
  python3 - "$1" <<'PY' || fail "bad JSON in $1: $(head -c 600 "$1")"
import json, sys
hits = json.load(open(sys.argv[1], encoding="utf-8"))
assert hits, "no hits"
assert [h["rank"] for h in hits] == list(range(1, len(hits) + 1))
for h in hits:
    assert set(h) == {"rank", "title", "link", "snippet", "engine", "score"}, h
    assert h["link"].startswith("http://127.0.0.1:"), h
    assert "<" not in h["title"] + h["snippet"] and "&" not in h["title"] + h["snippet"], h
scores = [h["score"] for h in hits]
assert scores == sorted(scores, reverse=True), scores
engines = {h["engine"] for h in hits}
assert "Kaputt" not in engines and {"Alpha", "Beta"} <= engines, engines
assert any("Müritz" in h["title"] + h["snippet"] for h in hits), "no Müritz"
PY
}

"$cli" search --data-dir "$data" --on-error skip --json -- Hausboot mieten Müritz </dev/null \
  >"$work/stdout.json" 2>"$work/err" || fail "search exited $?: $(cat "$work/err")"
cat "$work/err"
# The line names the engine and that its connection was refused.
grep -qxF "Fehler ! Socket-Fehler: Verbindung abgelehnt (Kaputt)" "$work/err" || fail "the failed engine was not reported"
grep -qF "Suchergebnis.htm: $data/Suchergebnis.htm" "$work/err" || fail "the run's lines are not on stderr"
check_json "$work/stdout.json"

# With a file the usual output stays on standard output, and the file holds the same hits.
"$cli" search --data-dir "$data" --on-error skip --json "$work/hits.json" Hausboot mieten Müritz \
  </dev/null >"$work/out" 2>&1 || fail "search with a JSON file exited $?"
grep -qF "Abfrage erfolgreich: 5" "$work/out" || fail "the usual output is missing: $(cat "$work/out")"
check_json "$work/hits.json"
cmp -s "$work/stdout.json" "$work/hits.json" || fail "the two JSON outputs differ"

# A file the user names is written where the name leads, through a link too (as /dev/stdout
# is one): the link stays and its target gets the hits.
ln -s "$work/target.json" "$work/link.json"
"$cli" search --data-dir "$data" --on-error skip --json "$work/link.json" Hausboot mieten Müritz \
  </dev/null >/dev/null 2>&1 || fail "search with a JSON link exited $?"
[ -L "$work/link.json" ] || fail "the JSON link was replaced"
cmp -s "$work/stdout.json" "$work/target.json" || fail "the link's target lacks the hits"

# A JSON file that cannot be written ends the search with 3, as any file of the run.
set +e
"$cli" search --data-dir "$data" --on-error skip --json "$work/no/such/dir.json" Hausboot \
  </dev/null >/dev/null 2>"$work/err"; rc=$?
set -e
[ $rc -eq 3 ] || fail "an unwritable JSON file gave $rc"
grep -qF "Die Datei $work/no/such/dir.json konnte nicht geschrieben werden: " "$work/err" || fail "no message: $(cat "$work/err")"
echo "cli_json: all checks passed"
