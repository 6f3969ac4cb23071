#!/usr/bin/env bash
# Ctrl-C under wine, which hands a SIGINT to a console program as its CTRL_C_EVENT: during a
# transfer to an engine that never answers, it halts the search (status 1, the notice). The
# second Ctrl-C (status 130) is tested on Linux only: under wine the halt is over within
# milliseconds, two signals sent at once may arrive as one, and the pipe that holds the
# Linux test's halt back does not block a Windows program.
#   wine_interrupt.sh WINDOWS_BUILD_DIR SOURCE_DIR
set -euo pipefail
. "$(dirname "$0")/../../support/e2e.sh"
export WINEDEBUG=-all

silent=$work/silent
mkdir -p "$silent"
python3 - "$silent" >"$work/port" <<'PY' &
import socket, sys, time
s = socket.socket(); s.bind(("127.0.0.1", 0)); s.listen(8)
port = s.getsockname()[1]
block = ["Stumm", "FALSE", "TRUE", "http://127.0.0.1:%d/?q=" % port, "", "", "", "0", "0", "", "", "", "--"]
open(sys.argv[1] + "/ENGINES.CFG", "wb").write(("\r\n".join(block) + "\r\n").encode())
print(port, flush=True)
conns = []
s.settimeout(1)
deadline = time.time() + 240
while time.time() < deadline:
    try:
        conns.append(s.accept()[0])
    except socket.timeout:
        pass
PY
pids+=($!)
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.05; done
data=$(winepath -w "$silent")

wine "$cli.exe" search --data-dir "$data" x </dev/null >"$work/out" 2>&1 &
run=$!
for _ in $(seq 200); do grep -q "^Stumm" "$work/out" 2>/dev/null && break; sleep 0.1; done
sleep 1
kill -INT "$run"
rc=0
wait "$run" || rc=$?
cat "$work/out"
[ $rc -eq 1 ] || fail "Ctrl-C: status $rc"
grep -qF "Suche durch Benutzeranforderung abgebrochen!" "$work/out" || fail "no halt notice"
echo "Ctrl-C halts the search (1)"
