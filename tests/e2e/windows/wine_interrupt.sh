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
start_silent_engine "$silent"
data=$(winepath -w "$silent")

wine "$cli.exe" search --data-dir "$data" x </dev/null >"$work/out" 2>&1 &
run=$!
# Once the engine has been reached the transfer hangs; Ctrl-C comes then.
for _ in $(seq 300); do [ -e "$silent/connected" ] && break; sleep 0.1; done
[ -e "$silent/connected" ] || fail "the silent engine was never asked: $(cat "$work/out")"
sleep 0.5
kill -INT "$run"
rc=0
wait "$run" || rc=$?
cat "$work/out"
[ $rc -eq 1 ] || fail "Ctrl-C: status $rc"
grep -qF "Suche durch Benutzeranforderung abgebrochen!" "$work/out" || fail "no halt notice"
echo "Ctrl-C halts the search (1)"
