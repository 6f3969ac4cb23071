#!/usr/bin/env bash
# findlark-cli search against a hostile engine whose answer never ends (the run ends, the
# answer is kept up to the limit and the CLI says that it was cut), and in a data folder where
# a file of the finished run cannot be written (the statistics, the notice with the file's
# path and reason, exit 3, and only the pages that were written named).
#   cli_hostile.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
. "$(dirname "$0")/../support/e2e.sh"

# An endless body: cut at 32 MiB, the engine counts as answered.
endless=$work/endless
start_hostile_engine "$endless"
timeout 120 "$cli" search --data-dir "$endless" --engines 1 x </dev/null >"$work/out" 2>"$work/err" \
  || fail "endless answer: exit $? $(cat "$work/err")"
grep -qx "Antwort nach 32 MiB abgeschnitten" "$work/out" || fail "no cut line: $(cat "$work/out")"
grep -qF "Abfrage erfolgreich: 1" "$work/out" || fail "the cut answer did not count as answered"
# RESULT.DAT cannot be written after every engine was asked: statistics, notice, exit 3.
full=$work/full
start_hostile_engine "$full" --body-mb 1
mkdir "$full/RESULT.DAT"
set +e
"$cli" search --data-dir "$full" --engines 1 x </dev/null >"$work/out" 2>"$work/err"; rc=$?
set -e
[ $rc -eq 3 ] || fail "unwritable archive: exit $rc"
grep -qx "Die Datei $full/RESULT.DAT konnte nicht geschrieben werden: Ist ein Verzeichnis" "$work/err" \
  || fail "no file notice: $(cat "$work/err")"
! grep -q "abgebrochen" "$work/err" || fail "a complete run was called aborted"
grep -qF "Abfrage erfolgreich: 1" "$work/out" || fail "no statistics: $(cat "$work/out")"
grep -q "^Suchergebnis.htm: " "$work/out" || fail "the written overview page was not named"

# Suchergebnis.htm cannot be written: the notice names it and why, and no line names it as
# written; the meta page was written and is named.
nosummary=$work/nosummary
start_hostile_engine "$nosummary" --body-mb 1
mkdir "$nosummary/Suchergebnis.htm"
set +e
"$cli" search --data-dir "$nosummary" --engines 1 x </dev/null >"$work/out" 2>"$work/err"; rc=$?
set -e
[ $rc -eq 3 ] || fail "unwritable overview page: exit $rc"
grep -qx "Die Datei $nosummary/Suchergebnis.htm konnte nicht geschrieben werden: Ist ein Verzeichnis" \
  "$work/err" || fail "no file notice: $(cat "$work/err")"
! grep -q "^Suchergebnis.htm: " "$work/out" || fail "a page that was not written was named: $(cat "$work/out")"
meta=$(sed -n 's/^Gesamtergebnis: \(.*\) (\([0-9]*\) Treffer)$/\1/p' "$work/out")
[ -f "$meta" ] || fail "the meta page '$meta' was not named or is missing"
echo "cli_hostile: all checks passed"
