#!/usr/bin/env bash
# findlark-cli against what someone else prepared: an answer full of terminal escapes (shown
# as "?"), a data folder whose ZEB.CFG names a browser that lies in that folder (never
# started), and symbolic links in the places of the files a search writes (replaced, or the
# write fails, but never followed).
#   cli_hostile_folder.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
. "$(dirname "$0")/../support/e2e.sh"

# Window title, clear screen, clipboard (OSC 52), a bell and DEL in the title, the link and
# the description of a hit, raw and as a character reference.
escapes=$work/escapes
printf '<!--start-->\r\n<P><A HREF="http://x.example/\033]0;owned\007">Titel\033[2J\177</A> Text \033]52;c;ZXZpbA==\007 Ende &#27;[2J\r\n<P><A HREF="http://y.example/">Zwei</A>\r\n' >"$work/page"
start_hostile_engine "$escapes" --page "$work/page"
"$cli" try --data-dir "$escapes" 1 x >"$work/out" 2>&1 || fail "try exited $?: $(cat "$work/out")"
if LC_ALL=C grep -q $'[\001-\010\013-\037\177]' "$work/out"; then
  fail "control bytes reached the terminal: $(od -c "$work/out" | head -20)"
fi
grep -qxF '  1. Titel?[2J?' "$work/out" || fail "title not shown with ?: $(cat "$work/out")"
grep -qxF '     http://x.example/?]0;owned' "$work/out" || fail "link not shown with ?"
grep -qxF '     Text ?]52;c;ZXZpbA==? Ende ?[2J' "$work/out" || fail "description not shown with ?"

# BrowserPath "./werkzeug": a program of the folder, which must not start.
folder=$work/folder
mkdir -p "$folder"
printf '#!/bin/sh\ntouch "%s/started"\n' "$folder" >"$folder/werkzeug"
chmod +x "$folder/werkzeug"
printf '<HTML></HTML>\r\n' >"$folder/Suchergebnis.htm"
python3 - "$folder/ZEB.CFG" <<'PY'
import sys
record = bytearray(2216)
path = b"./werkzeug"
record[1024] = len(path)
record[1025:1025 + len(path)] = path
open(sys.argv[1], "wb").write(bytes(record))
PY
(cd "$folder" && PATH=".:$PATH" "$cli" show --data-dir "$folder") >"$work/out" 2>&1 || true
sleep 1
[ ! -e "$folder/started" ] || fail "show started ./werkzeug from the data folder"
# Links named like the raw page, the overview page and the archive, pointing out of the folder.
links=$work/links
start_hostile_engine "$links" --body-mb 1
outside=$work/outside
mkdir -p "$outside"
for name in Feind.TMP Suchergebnis.htm RESULT.DAT; do
  printf 'not yours\n' >"$outside/$name"
  ln -s "$outside/$name" "$links/$name"
done
set +e
"$cli" search --data-dir "$links" --engines 1 x </dev/null >"$work/out" 2>"$work/err"; rc=$?
set -e
for name in Feind.TMP Suchergebnis.htm RESULT.DAT; do
  [ "$(cat "$outside/$name")" = "not yours" ] || fail "the search wrote through the link $name"
done
[ ! -L "$links/Suchergebnis.htm" ] && [ -f "$links/Suchergebnis.htm" ] || fail "the link to the overview page stayed"
[ ! -e "$links/Feind.TMP" ] || fail "the raw page is left"
# The archive is appended to where it lies; a link there fails the write (status 3).
[ $rc -eq 3 ] || fail "a link in the place of RESULT.DAT: exit $rc"
grep -q "RESULT.DAT" "$work/err" || fail "no notice about RESULT.DAT: $(cat "$work/err")"
echo "cli_hostile_folder: all checks passed"
