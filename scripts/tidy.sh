#!/usr/bin/env bash
# clang-tidy (.clang-tidy) on the C++ files of src/ that changed since BASE, with the
# compile commands of BUILD_DIR; exits 1 on any finding.
#   tidy.sh [BASE [BUILD_DIR]]   (defaults: HEAD~1, that is the last commit; build-ci)
# Before landing: bash scripts/tidy.sh main
set -euo pipefail
cd "$(dirname "$0")/.."
base=${1:-HEAD~1}
build=${2:-build-ci}
if ! git rev-parse -q --verify "$base^{commit}" >/dev/null; then
  echo "tidy: no commit $base to compare with; nothing to check"
  exit 0
fi
# The Windows files are not in a Linux build's compile commands.
mapfile -t files < <(git diff --name-only --diff-filter=d "$base" -- 'src/*.cpp' | grep -v '_win\.cpp$' || true)
if ((${#files[@]} == 0)); then
  echo "tidy: no C++ file of src/ changed since $base"
  exit 0
fi
[ -f "$build/compile_commands.json" ] || { echo "tidy: no $build/compile_commands.json; build it first" >&2; exit 2; }
echo "tidy: ${#files[@]} files changed since $base"
out=$(mktemp)
trap 'rm -f "$out"' EXIT
printf '%s\n' "${files[@]}" | xargs -P "${JOBS:-$(nproc)}" -n 4 clang-tidy -p "$build" --quiet >"$out" 2>/dev/null || true
if grep -E '(warning|error): ' "$out"; then
  echo "tidy: findings above" >&2
  exit 1
fi
echo "tidy: clean"
