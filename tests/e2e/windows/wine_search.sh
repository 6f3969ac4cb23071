#!/usr/bin/env bash
# The Windows build's search under wine against the demo engines (the TLS one included): it
# must write the same engine pages, meta page, RESULT.DAT and Suchergebnis.htm as the Linux
# build for the same answers. Page ids are drawn at random and the time stamp is the moment
# of each run, so both are set aside before the files are compared.
#   wine_search.sh WINDOWS_BUILD_DIR SOURCE_DIR LINUX_BUILD_DIR
set -euo pipefail
win_build=$1
linux_cli=$3/src/cli/findlark-cli
. "$(dirname "$0")/../../support/e2e.sh" "$win_build" "$2"
[ -x "$linux_cli" ] || fail "no Linux CLI at $linux_cli (build the ci preset first)"
export WINEDEBUG=-all
winpath() { winepath -w "$1" 2>/dev/null; }

bash "$src/demo/make_certificates.sh" "$work/certs"
PORT_KEY=tls-port start_demo "$work/linux" "$work/port" \
  --tls-cert "$work/certs/server.pem" --tls-key "$work/certs/server.key"
mkdir -p "$work/wine"
cp "$work/linux/ENGINES.CFG" "$work/wine/"

words=(Hausboot mieten Müritz)
SSL_CERT_FILE=$work/certs/ca.pem "$linux_cli" search --data-dir "$work/linux" -- "${words[@]}" \
  </dev/null >"$work/linux.out" 2>&1 || fail "Linux search exited $?: $(cat "$work/linux.out")"
SSL_CERT_FILE=$(winpath "$work/certs/ca.pem") wine "$cli.exe" search \
  --data-dir "$(winpath "$work/wine")" -- "${words[@]}" </dev/null >"$work/wine.out" 2>&1 ||
  fail "search under wine exited $?: $(cat "$work/wine.out")"
cat "$work/wine.out"
grep -qF "Abfrage erfolgreich: 6" "$work/wine.out" || fail "not every engine answered under wine"

# Each data folder with its page ids replaced by the slot they belong to and the time stamp
# (in RESULT.DAT and as the texts of the overview page) zeroed.
python3 - "$work/linux" "$work/wine" <<'PY'
import pathlib, re, sys
RECORD, STARTED, IDS, ENTRIES = 2600, 252, 1795, 73
def normalized(folder):
    folder = pathlib.Path(folder)
    archive = bytearray(folder.joinpath("RESULT.DAT").read_bytes())
    assert len(archive) == RECORD, len(archive)
    names = {}
    for k in range(1, ENTRIES + 1):
        at = IDS + 11 * (k - 1)
        page_id = bytes(archive[at + 1:at + 1 + archive[at]])
        if page_id:
            names[page_id] = b"SLOT%02dXXXX" % k
    archive[STARTED:STARTED + 8] = bytes(8)
    def plain(data):
        for page_id, slot in names.items():
            data = data.replace(page_id, slot)
        return data
    files = {"RESULT.DAT": plain(bytes(archive))}
    summary = plain(folder.joinpath("Suchergebnis.htm").read_bytes())
    summary = re.sub(rb"\d{1,4}[./-]\d{1,2}[./-]\d{1,4}", b"DATE", summary)
    files["Suchergebnis.htm"] = re.sub(rb"\d{1,2}:\d{2}(:\d{2})?( ?[AP]M)?", b"TIME", summary)
    for page in folder.glob("*.html"):
        files[plain(page.name.encode()).decode()] = plain(page.read_bytes())
    return files
linux, wine = normalized(sys.argv[1]), normalized(sys.argv[2])
if linux.keys() != wine.keys():
    sys.exit("files differ: Linux %s, wine %s" % (sorted(linux), sorted(wine)))
differ = [name for name in linux if linux[name] != wine[name]]
if differ:
    sys.exit("contents differ: %s" % differ)
print("same files: %s" % ", ".join(sorted(linux)))
PY
