#!/usr/bin/env bash
# findlark-cli search --parallel: the demo engines asked at once give the same meta result as
# one after another, Ctrl-C ends a parallel run on engines that never answer, and the options
# that cannot go with it are usage errors.
#   cli_parallel.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
. "$(dirname "$0")/../support/e2e.sh"
now_ms() { date +%s%3N; }

# The demo engines, with every answer held back 100 ms.
data=$work/demo
start_demo "$data" "$work/port" --latency 100
"$cli" search --data-dir "$data" --on-error skip Hausboot </dev/null >"$work/one" 2>&1 || fail "search exited $?"
"$cli" search --data-dir "$data" --parallel 36 Hausboot </dev/null >"$work/all" 2>&1 || fail "parallel search exited $?"
cat "$work/all"
for out in one all; do
  grep -qF "Abfrage erfolgreich: 5" "$work/$out" || fail "$out: not every engine answered"
  sed -n 's/^Gesamtergebnis: .* (\([0-9]*\) Treffer)$/\1/p' "$work/$out" >"$work/$out.hits"
done
cmp -s "$work/one.hits" "$work/all.hits" || fail "the meta results differ"
grep -hF "Byte empfangen" "$work/one" "$work/all" | uniq | wc -l | grep -qx 1 || fail "the byte counts differ"
[ "$(stat -c %s "$data/RESULT.DAT")" -eq 5200 ] || fail "two records expected"

# Options that cannot go with --parallel.
for bad in "--parallel 0" "--parallel 37" "--parallel x" "--parallel" "--parallel 2 --on-error ask" \
           "--on-error retry --parallel 36"; do
  set +e; "$cli" search --data-dir "$data" $bad Hausboot </dev/null >/dev/null 2>&1; rc=$?; set -e
  [ $rc -eq 2 ] || fail "'$bad' gave $rc"
done

# Ctrl-C ends a parallel run on engines that accept and never answer.
silent=$work/silent
mkdir -p "$silent"
python3 - "$silent" <<'PY' &
import socket, sys, time
s = socket.socket(); s.bind(("127.0.0.1", 0)); s.listen(16)
url = "http://127.0.0.1:%d/?q=" % s.getsockname()[1]
text = ""
for name in ("Eins", "Zwei", "Drei"):
    text += "\r\n".join([name, "FALSE", "TRUE", url, "", "", "", "0", "0", "", "", "", "--"]) + "\r\n"
open(sys.argv[1] + "/ENGINES.CFG", "wb").write(text.encode())
conns = []
s.settimeout(1)
deadline = time.time() + 120
while time.time() < deadline:
    try:
        conns.append(s.accept()[0])
        if len(conns) == 3: open(sys.argv[1] + "/connected", "w").close()
    except socket.timeout: pass
PY
pids+=($!)
for _ in $(seq 100); do [ -s "$silent/ENGINES.CFG" ] && break; sleep 0.05; done
"$cli" search --data-dir "$silent" --parallel 3 x </dev/null >"$work/out" 2>"$work/err" &
run=$!
( sleep 30; kill -KILL $run 2>/dev/null ) & pids+=($!)
for _ in $(seq 200); do [ -e "$silent/connected" ] && break; sleep 0.05; done
[ -e "$silent/connected" ] || fail "the three engines were not asked at once"
start=$(now_ms)
kill -INT $run
set +e; wait $run; rc=$?; set -e
took=$(( $(now_ms) - start ))
echo "parallel run ended ${took} ms after Ctrl-C"
[ $rc -eq 1 ] || fail "halt exited $rc"
[ "$took" -lt 3000 ] || fail "the halt took ${took} ms"
grep -qx "Suche durch Benutzeranforderung abgebrochen!" "$work/err" || fail "no halt notice"
for name in Eins Zwei Drei; do grep -qx "$name" "$work/out" || fail "$name not printed"; done
echo "cli_parallel: all checks passed"
