#!/usr/bin/env bash
# findlark-cli try against the demo engines: the request, the answer, the cut page and the
# hits of each kind of engine (GET, POST, the one whose tags are split per line), nothing
# written into the data directory, and the statuses of a transfer error and of bad slots.
#   cli_try.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
. "$(dirname "$0")/../support/e2e.sh"

data=$work/demo
start_demo "$data" "$work/port"
port=$(awk '{print $2}' "$work/port")
before=$(find "$data" -mindepth 1 -printf "%P %s %T@\n" | sort)

expect() {  # expect FILE TEXT...: every text is a line of the output, as it stands
  local out=$1; shift
  for text in "$@"; do grep -qxF -- "$text" "$out" || { cat "$out"; fail "output lacks '$text'"; }; done
}

"$cli" try --data-dir "$data" 1 Hausboot mieten >"$work/alpha" || fail "try 1 exited $?"
expect "$work/alpha" \
  "1 Deutschsprachig: Alpha" \
  "HEAD http://127.0.0.1:$port/search/alpha?q=Hausboot+mieten&lang=de" \
  "GET http://127.0.0.1:$port/search/alpha?q=Hausboot+mieten&lang=de" \
  'Cut: start marker "<!-- Treffer Anfang -->", end marker "<!-- Treffer Ende -->", top 2, bottom 2, strip on' \
  "Hits: 6" \
  "  1. Hausboot mieten in Brandenburg" \
  "     http://127.0.0.1:$port/doc/hausboot-brandenburg" \
  "     Führerscheinfreie Hausboote auf Havel und Müritz, Wochenpreise und freie Termine."
grep -qE '^Answer: status 200, [0-9]+ bytes, [0-9]+ lines$' "$work/alpha" || fail "no answer line"
grep -qx 'Kept lines: 6' "$work/alpha" || fail "cut count"

# The POST engine shows its body; its hits have relative links resolved by the base.
"$cli" try --data-dir "$data" 2 Hausboot >"$work/beta" || fail "try 2 exited $?"
expect "$work/beta" "2 Deutschsprachig: Beta" "POST http://127.0.0.1:$port/search/beta" \
  "     q=Hausboot&lang=de"
grep -q "^     http://127.0.0.1:$port/" "$work/beta" || fail "beta hits lack absolute links"

# Every demo engine answers and gives hits.
while IFS=$'\t' read -r slot tab name; do
  "$cli" try --data-dir "$data" "$slot" Hausboot >"$work/slot" || fail "try $slot exited $?"
  grep -qE '^Hits: [1-9]' "$work/slot" || { cat "$work/slot"; fail "no hits from $name"; }
done < <("$cli" engines --data-dir "$data")

after=$(find "$data" -mindepth 1 -printf "%P %s %T@\n" | sort)
[ "$before" = "$after" ] || fail "try wrote into the data directory"

# A start marker that the page does not hold is named.
mkdir -p "$work/nomark"
printf 'Alpha\r\nFALSE\r\nTRUE\r\nhttp://127.0.0.1:%s/search/alpha?q=\r\n\r\n<!-- fort -->\r\n</ol>\r\n0\r\n0\r\n\r\n\r\n\r\n--\r\n' "$port" >"$work/nomark/ENGINES.CFG"
"$cli" try --data-dir "$work/nomark" 1 Haus >"$work/out" || fail "try without the marker exited $?"
expect "$work/out" "Kept lines: 0" 'Startmarke nicht gefunden: "<!-- fort -->"'

# A transfer error: the system's message and status 1.
dead=$work/dead
mkdir -p "$dead"
closed=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
printf 'Tot\r\nFALSE\r\nTRUE\r\nhttp://127.0.0.1:%s/?q=\r\n\r\n<a\r\n</a>\r\n0\r\n0\r\n\r\n\r\n\r\n--\r\n' "$closed" >"$dead/ENGINES.CFG"
set +e; "$cli" try --data-dir "$dead" 1 x >"$work/out" 2>&1; rc=$?; set -e
[ $rc -eq 1 ] || { cat "$work/out"; fail "transfer error gave $rc"; }
# It names the engine, and that the connection was refused.
grep -qx 'Fehler ! Socket-Fehler: Verbindung abgelehnt (Tot)' "$work/out" || fail "no error message: $(cat "$work/out")"

for bad in "" "0" "73" "x" "5"; do
  set +e; "$cli" try --data-dir "$data" $bad >/dev/null 2>&1; rc=$?; set -e
  [ $rc -eq 2 ] || fail "try '$bad' gave $rc"
done
echo "cli_try: all checks passed"
