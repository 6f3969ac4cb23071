#!/usr/bin/env bash
# findlark-cli search in data folders whose names are not ASCII, against an engine that
# refuses the connection: paths are printed as the bytes they are, and the failure is
# reported in every error mode.
#   cli_paths_and_errors.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
cli=$build/src/cli/findlark-cli
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
export LC_ALL=C.UTF-8

# A port nobody listens on: bound, then closed again.
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
engines() {
  mkdir -p "$1"
  printf '%s\r\n' Zu FALSE TRUE "http://127.0.0.1:$port/?q=" "" "" "" 0 0 "" "" "" "--" >"$1/ENGINES.CFG"
}

# A UTF-8 name and a name that is no UTF-8 at all (Latin-1 bytes).
for name in "Daten-Müritz" $'Caf\xe9-Daten'; do
  data=$work/$name
  engines "$data"
  for mode in "" "--on-error=skip" "--on-error=abort"; do
    set +e
    "$cli" search --data-dir "$data" $mode -- Segeln </dev/null >"$work/out" 2>"$work/err"; rc=$?
    set -e
    [ $rc -eq 0 ] || fail "exit $rc with '$mode': $(cat "$work/err")"
    grep -q '^Fehler ! ' "$work/out" || fail "no 'Fehler !' line with '${mode:-the default}': $(cat "$work/out")"
    LC_ALL=C grep -aqxF "Suchergebnis.htm: $data/Suchergebnis.htm" "$work/out" || fail "path printed as $(grep -a Suchergebnis.htm: "$work/out" | od -c | head -3)"
    meta=$(LC_ALL=C sed -n 's/^Gesamtergebnis: \(.*\) (\([0-9]*\) Treffer)$/\1/p' "$work/out")
    [ -f "$meta" ] || fail "meta page path '$meta' names no file"
  done

  # A path inside a notice keeps its bytes too.
  rm -f "$data/Suchergebnis.htm"
  mkdir "$data/Suchergebnis.htm"
  set +e
  "$cli" search --data-dir "$data" -- Segeln </dev/null >"$work/out" 2>"$work/err"
  set -e
  LC_ALL=C grep -aqF "$data/Suchergebnis.htm" "$work/err" || fail "notice path printed as $(od -c "$work/err" | head -4)"
  rmdir "$data/Suchergebnis.htm"
done
echo "cli paths and errors: ok"
