# Sourced by the shell tests, which are called with BUILD_DIR and SOURCE_DIR: the CLI of the
# build, a work folder removed at the end, the background processes listed in `pids` killed
# then, and `fail`. A test with more to undo defines `cleanup_more` before it exits.
build=$1
src=${2:-}
cli=$build/src/cli/findlark-cli
work=$(mktemp -d)
pids=()
cleanup() {
  if declare -F cleanup_more >/dev/null; then cleanup_more; fi
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
export LC_ALL=C.UTF-8
# start_demo DATA_DIR PORT_FILE [ARG...]: the demo engine server in the background, serving
# DATA_DIR, until it has written the line with the port named by PORT_KEY (default "port") into
# PORT_FILE.
start_demo() {
  local data=$1 out=$2 key=${PORT_KEY:-port}
  shift 2
  python3 "$src/demo/demo_engines.py" --data-dir "$data" --lifetime 300 "$@" >"$out" &
  pids+=($!)
  for _ in $(seq 100); do grep -q "^$key " "$out" 2>/dev/null && return 0; sleep 0.05; done
  fail "demo engines did not start"
}
# start_hostile_engine DATA_DIR [hostile_engine.py options]: in the background, the hostile
# engine of tests/support/net with DATA_DIR's ENGINES.CFG naming it; its port in DATA_DIR.port.
start_hostile_engine() {
  local dir=$1; shift
  python3 "$src/tests/support/net/hostile_engine.py" --data-dir "$dir" --lifetime 120 "$@" >"$dir.port" &
  pids+=($!)
  for _ in $(seq 100); do grep -q '^port ' "$dir.port" 2>/dev/null && return 0; sleep 0.05; done
  fail "hostile engine did not start"
}
# start_silent_engine DATA_DIR: in the background, an engine on 127.0.0.1 that accepts every
# connection and never answers, and DATA_DIR's ENGINES.CFG naming it alone (slot 1, "Stumm");
# DATA_DIR/connected appears once it has been reached.
start_silent_engine() {
  local data=$1
  mkdir -p "$data"
  python3 - "$data" <<'PY' &
import socket, sys, time
s = socket.socket(); s.bind(("127.0.0.1", 0)); s.listen(8)
block = ["Stumm", "FALSE", "TRUE", "http://127.0.0.1:%d/?q=" % s.getsockname()[1], "", "", "", "0", "0", "", "", "", "--"]
open(sys.argv[1] + "/ENGINES.CFG", "wb").write(("\r\n".join(block) + "\r\n").encode())
conns = []
s.settimeout(1)
deadline = time.time() + 240
while time.time() < deadline:
    try:
        conns.append(s.accept()[0])
        open(sys.argv[1] + "/connected", "w").close()
    except socket.timeout: pass
PY
  pids+=($!)
  for _ in $(seq 100); do [ -s "$data/ENGINES.CFG" ] && return 0; sleep 0.05; done
  fail "the silent engine did not start"
}
