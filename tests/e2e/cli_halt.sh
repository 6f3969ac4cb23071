#!/usr/bin/env bash
# Ctrl-C in findlark-cli search: during a host-name look-up that never ends (a name server that
# takes the query and stays silent, in a network namespace of the test's own), and a second
# Ctrl-C when the first cannot end the program.
#   cli_halt.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
. "$(dirname "$0")/../support/e2e.sh"
netns=""
cleanup_more() {
  # The test's processes go first: the name server runs inside the namespace.
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  if [ -n "$netns" ]; then
    ip netns del "$netns" 2>/dev/null || true
    rm -rf "/etc/netns/$netns"
  fi
}

# One engine block of ENGINES.CFG asking URL.
engine_file() {
  printf '%s\r\n' "$1" FALSE TRUE "$2" "" "" "" 0 0 "" "" "" "--" >"$3/ENGINES.CFG"
}
wait_for() { for _ in $(seq 200); do [ -e "$1" ] && return 0; sleep 0.05; done; return 1; }
now_ms() { date +%s%3N; }
# A program that does not end by itself is killed after a while, so that a failure cannot hang.
deadline() { ( sleep "$2"; kill -KILL "$1" 2>/dev/null ) & pids+=($!); }

# 1. A look-up that never ends: Ctrl-C halts the run at once, without an error for the engine.
if [ "$(id -u)" -eq 0 ] && ip netns add "findlark-halt-$$" 2>/dev/null; then
  netns=findlark-halt-$$
  mkdir -p "/etc/netns/$netns"
  echo "nameserver 127.0.0.1" >"/etc/netns/$netns/resolv.conf"
  ip netns exec "$netns" ip link set lo up
  ip netns exec "$netns" python3 - "$work" <<'PY' &
import socket, sys
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(("127.0.0.1", 53))
open(sys.argv[1] + "/listening", "w").close()
while True:
    s.recvfrom(512)
    open(sys.argv[1] + "/asked", "w").close()
PY
  pids+=($!)
  wait_for "$work/listening" || fail "the name server did not start"
  data=$work/lookup
  mkdir -p "$data"
  engine_file Langsam "http://slow.example/?q=" "$data"
  ip netns exec "$netns" "$cli" search --data-dir "$data" x </dev/null >"$work/out" 2>"$work/err" &
  run=$!
  deadline $run 30
  wait_for "$work/asked" || fail "the name server was never asked: $(cat "$work/out" "$work/err")"
  sleep 0.5
  start=$(now_ms)
  kill -INT $run
  set +e; wait $run; rc=$?; set -e
  took=$(( $(now_ms) - start ))
  echo "ended ${took} ms after Ctrl-C, during a look-up"
  [ $rc -eq 1 ] || fail "halt during a look-up exited $rc: $(cat "$work/err")"
  # The resolver gives up only after several seconds; the program must not have waited for it.
  [ "$took" -lt 3000 ] || fail "the halt waited ${took} ms for the look-up"
  grep -qx "Suche durch Benutzeranforderung abgebrochen!" "$work/err" || fail "no halt notice"
  ! grep -q "Kann keine Verbindung herstellen" "$work/out" "$work/err" || fail "a given-up look-up reported an error"
  [ "$(stat -c %s "$data/RESULT.DAT")" -eq 2600 ] || fail "the halted search was not archived"
else
  echo "skipped the look-up case: no network namespace here (needs root and ip netns)"
fi

# 2. A second Ctrl-C ends the program at once with 130, here while the first halt's run is
#    stuck at the end, opening a RESULT.DAT that is a pipe nobody reads.
data=$work/second
start_silent_engine "$data"
mkfifo "$data/RESULT.DAT"
"$cli" search --data-dir "$data" x </dev/null >"$work/out" 2>"$work/err" &
run=$!
deadline $run 30
wait_for "$data/connected" || fail "the silent engine was never asked"
sleep 0.3
kill -INT $run
sleep 1
kill -0 $run 2>/dev/null || fail "the run did not get stuck at the pipe"
kill -INT $run
set +e; wait $run; rc=$?; set -e
[ $rc -eq 130 ] || fail "a second Ctrl-C exited $rc"
echo "cli_halt: all checks passed"
