#!/usr/bin/env bash
# findlark-cli search against the demo engines and against a silent engine: the files a run
# writes, the exit statuses, the halt by Ctrl-C and the messages that stop a search.
#   cli_search.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
. "$(dirname "$0")/../support/e2e.sh"

# A run on every demo engine, with a German query.
data=$work/demo
start_demo "$data" "$work/port"

"$cli" search --data-dir "$data" -- Hausboot mieten Müritz </dev/null >"$work/out" 2>"$work/err" || fail "search exited $?"
cat "$work/out"
for text in Alpha Beta Netguide Globus Newsarchiv "Suche beendet!" "5 Suchmaschinen abgefragt:" \
            "Abfrage erfolgreich: 5" "Fehler bei Abfrage: 0" "Suchergebnis.htm: $data/Suchergebnis.htm"; do
  grep -qF "$text" "$work/out" || fail "output lacks '$text'"
done
[ "$(stat -c %s "$data/RESULT.DAT")" -eq 2600 ] || fail "RESULT.DAT is not one record"
[ -z "$(ls "$data"/*.TMP 2>/dev/null)" ] || fail "raw pages were left behind"
[ "$(ls "$data"/*.html | wc -l)" -eq 6 ] || fail "expected five engine pages and the meta page"
meta=$(sed -n 's/^Gesamtergebnis: \(.*\) (\([0-9]*\) Treffer)$/\1/p' "$work/out")
[ -f "$meta" ] || fail "no meta page"
# The meta page is Windows-1252 and ranks the hits that hold the words first.
first=$(grep -a '^<P><A' "$meta" | head -1 | iconv -f cp1252 -t utf-8)
case $first in *"Hausboot mieten in Brandenburg"*) ;; *) fail "top hit is '$first'";; esac
grep -aq 'Hausboot mieten M'$'\xfc''ritz' "$data/Suchergebnis.htm" || fail "summary lacks the words in Windows-1252"
[ ! -e "$data/ZEB.CFG" ] || fail "the CLI must not write ZEB.CFG"

# The demo's TLS engine, trusted through a throwaway authority; without it the handshake
# fails and the reason follows the failure line.
bash "$src/demo/make_certificates.sh" "$work/certs"
tls=$work/tls
PORT_KEY=tls-port start_demo "$tls" "$work/tlsport" \
  --tls-cert "$work/certs/server.pem" --tls-key "$work/certs/server.key"
SSL_CERT_FILE=$work/certs/ca.pem "$cli" search --data-dir "$tls" --engines 4 Hausboot </dev/null >"$work/out" 2>&1 ||
  fail "TLS search exited $?"
grep -qF "Abfrage erfolgreich: 1" "$work/out" || fail "TLS engine failed: $(cat "$work/out")"
meta=$(sed -n 's/^Gesamtergebnis: \(.*\) (\([0-9]*\) Treffer)$/\1/p' "$work/out")
grep -aq '<A HREF="https://localhost:' "$meta" || fail "no https hit in the meta page"
SSL_CERT_FILE=$work/certs/none.pem "$cli" search --data-dir "$tls" --engines 4 --on-error ask Hausboot \
  </dev/null >"$work/out" 2>&1 || fail "untrusted TLS search exited $?"
grep -qx "TLS: unable to get local issuer certificate" "$work/out" || fail "no TLS reason: $(cat "$work/out")"

# A second run keeps the first (results are stored by default) and asks only the listed engines.
"$cli" search --data-dir "$data" --engines 1,19-20 Segeln </dev/null >"$work/out" 2>&1 || fail "second search"
grep -qF "2 Suchmaschinen abgefragt:" "$work/out" || fail "engine list not honoured"
[ "$(stat -c %s "$data/RESULT.DAT")" -eq 5200 ] || fail "second record not appended"

# Messages that stop a search before it starts: exit 2, word for word on stderr.
set +e
"$cli" search --data-dir "$data" </dev/null >/dev/null 2>"$work/err"; rc=$?
set -e
[ $rc -eq 2 ] && grep -qx "Keine Suchworte angegeben!" "$work/err" || fail "no words: $rc $(cat "$work/err")"
set +e
"$cli" search --data-dir "$data" --engines 4 x </dev/null >/dev/null 2>"$work/err"; rc=$?
set -e
[ $rc -eq 2 ] && grep -qx "Keine Suchmaschine ausgewählt!" "$work/err" || fail "no engine: $rc"
for bad in "0" "1,,2" "3-1" "73" "x"; do
  set +e; "$cli" search --data-dir "$data" --engines "$bad" x </dev/null >/dev/null 2>&1; rc=$?; set -e
  [ $rc -eq 2 ] || fail "engine list '$bad' gave $rc"
done
set +e
"$cli" search --data-dir "$work/none" x </dev/null >/dev/null 2>"$work/err"; rc=$?
set -e
[ $rc -eq 2 ] && grep -q "nicht gefunden!" "$work/err" || fail "missing ENGINES.CFG: $rc"

# Ctrl-C during a transfer to an engine that never answers is Halt: exit 1 and the notice.
silent=$work/silent
start_silent_engine "$silent"
"$cli" search --data-dir "$silent" x </dev/null >"$work/out" 2>"$work/err" &
run=$!
# Once the engine has been reached the transfer hangs; Ctrl-C comes then.
for _ in $(seq 600); do [ -e "$silent/connected" ] && break; sleep 0.05; done
[ -e "$silent/connected" ] || fail "the silent engine was never asked"
sleep 0.3
kill -INT $run
set +e; wait $run; rc=$?; set -e
[ $rc -eq 1 ] || fail "halt exited $rc"
grep -qx "Suche durch Benutzeranforderung abgebrochen!" "$work/err" || fail "no halt notice: $(cat "$work/err")"
[ "$(stat -c %s "$silent/RESULT.DAT")" -eq 2600 ] || fail "a halted search is still archived"
echo "cli_search: all checks passed"
