#!/usr/bin/env bash
# findlark-cli engines on files written by Linux editors and on a faulty block: the engines
# before it are listed, the message is followed by what is wrong, and the status is 2.
#   cli_engines.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
. "$(dirname "$0")/../support/e2e.sh"

block() {  # block NAME TOPCUT LINE12: one block, LF ends
  printf '%s\n' "$1" FALSE TRUE "https://example.test/?q=" "" "<ol>" "</ol>" "$2" 0 "" "" "$3" "--"
}
mkdir "$work/lf"
{ printf '\xEF\xBB\xBF'; block "Käse" 0 "fl: q=form"; block Zwei 1 ""; } >"$work/lf/ENGINES.CFG"
"$cli" engines --data-dir "$work/lf" >"$work/out" 2>"$work/err" || fail "engines exited $?: $(cat "$work/err")"
[ "$(cat "$work/out")" = "$(printf '1\tDeutschsprachig\tKäse\n2\tDeutschsprachig\tZwei')" ] || fail "listed $(cat "$work/out")"
[ ! -s "$work/err" ] || fail "said $(cat "$work/err")"

mkdir "$work/bad"
{ block Eins 0 ""; block Zwei "2 " ""; block Drei 0 ""; } >"$work/bad/ENGINES.CFG"
set +e
"$cli" engines --data-dir "$work/bad" >"$work/out" 2>"$work/err"; rc=$?
set -e
[ $rc -eq 2 ] || fail "exit $rc after a faulty block"
[ "$(cat "$work/out")" = "$(printf '1\tDeutschsprachig\tEins')" ] || fail "listed $(cat "$work/out")"
[ "$(cat "$work/err")" = 'Die Datei ENGINES.CFG ist ab Definition 2 nicht korrekt!
Die restlichen Definitionen werden ignoriert!
Zeile 8 (TopCut): keine ganze Zahl ("2 ")' ] || fail "said $(cat "$work/err")"
echo "cli engines: ok"
