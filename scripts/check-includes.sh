#!/usr/bin/env bash
# Fails when a lower layer includes a higher one (see HACKING.md, "Layers"):
#   core never includes gui or cli;
#   core/text includes nothing of core but core/text and core/platform (and core/limits.h);
#   core/net knows no results;
#   core/results knows no sockets (neither the client's headers nor the system's).
# Lists every include that breaks a rule, as FILE:LINE: RULE: the line.
#   check-includes.sh [ROOT]   (default: the repository this script lies in)
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

broken=0
# rule DIR NAME EXTENDED-REGEX: an include line in DIR that matches REGEX breaks rule NAME.
rule() {
  local dir=$1 name=$2 pattern=$3 hit
  while IFS= read -r hit; do
    echo "$hit" | sed "s|^\([^:]*:[0-9]*\):|\1: $name: |"
    broken=1
  done < <(grep -rnE --include='*.h' --include='*.cpp' "^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<]($pattern)" "$dir" || true)
}

rule src/core "core includes gui or cli" 'gui/|cli/|Q[A-Za-z]+[">]'
rule src/core/text "text includes a layer above it" 'core/(archive|engines|launch|net|report|results|run|settings)/|core/publisher'
rule src/core/net "net knows no results" 'core/results/'
rule src/core/results "results know no sockets" \
  'core/net/(tcpip|tls|ip_misc)\.h|core/platform/socket\.h|sys/socket\.h|netinet/|arpa/inet\.h|netdb\.h|winsock2?\.h|ws2tcpip\.h|openssl/'

if ((broken)); then
  echo "check-includes: a lower layer includes a higher one (HACKING.md, Layers)" >&2
  exit 1
fi
echo "check-includes: the layers hold"
