#!/usr/bin/env bash
# Findlark's main job on the bundled demo engines, without internet: sets everything up,
# builds, starts the demo engine server on 127.0.0.1 and runs Findlark on a fresh demo data
# directory (build/demo-data): a search for the given words (default: a German query), then
# the path of Suchergebnis.htm and the top meta hits. With --gui the main window opens on
# the same data directory instead, the demo engines running behind it. One engine answers
# over TLS with a throwaway certificate authority that only this run trusts (SSL_CERT_FILE).
#   scripts/demo.sh [--gui] [WORD...]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
gui=0
if [ "${1:-}" = "--gui" ]; then gui=1; shift; fi
words=("$@")
[ ${#words[@]} -gt 0 ] || words=(Hausboot mieten Müritz)

bash scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" >/dev/null

data=$root/build/demo-data
mkdir -p "$data"
out=$(mktemp)
certs=$(mktemp -d)
bash demo/make_certificates.sh "$certs"
export SSL_CERT_FILE=$certs/ca.pem
python3 demo/demo_engines.py --data-dir "$data" --lifetime 1800 \
  --tls-cert "$certs/server.pem" --tls-key "$certs/server.key" >"$out" &
server=$!
trap 'kill $server 2>/dev/null || true; rm -rf "$out" "$certs"' EXIT
for _ in $(seq 50); do grep -q '^tls-port ' "$out" && break; sleep 0.1; done
echo "Demo engines on 127.0.0.1:$(awk '/^port /{print $2}' "$out"), over TLS on localhost:$(awk '/^tls-port /{print $2}' "$out"), data directory $data"

if [ $gui -eq 1 ]; then
  cd "$data"
  if [ -z "${DISPLAY:-}" ]; then
    echo "No DISPLAY: starting the window on a virtual X server (xvfb-run)."
    xvfb-run -a "$root/build/src/gui/findlark"
  else
    "$root/build/src/gui/findlark"
  fi
  exit 0
fi

# The CLI takes its words in the locale's encoding; make sure it is UTF-8 like this script.
case "$(locale charmap 2>/dev/null)" in UTF-8) ;; *) export LC_ALL=C.UTF-8 ;; esac
cli=$root/build/src/cli/findlark-cli
"$cli" engines --data-dir "$data"
echo
echo "findlark-cli search ${words[*]}"
rc=0
"$cli" search --data-dir "$data" -- "${words[@]}" | tee "$out.run" || rc=$?
meta=$(sed -n 's/^Gesamtergebnis: \(.*\) ([0-9]* Treffer)$/\1/p' "$out.run")
rm -f "$out.run"
if [ -n "$meta" ] && [ -f "$meta" ]; then
  echo
  echo "Top meta hits:"
  python3 - "$meta" <<'PY'
import re, sys
lines = open(sys.argv[1], "rb").read().decode("cp1252", "replace").split("\r\n")
hits = [l for l in lines if l.upper().startswith("<P><A")]
for n, hit in enumerate(hits[:5], 1):
    link = re.search(r'"([^"]*)"', hit)
    title = re.sub(r"<[^>]*>", "", hit.split("<BR>")[0])
    print("%d. %s  %s" % (n, title, link.group(1) if link else ""))
PY
fi
exit $rc
