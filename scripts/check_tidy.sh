#!/usr/bin/env bash
# Runs clang-tidy with the repo's .clang-tidy, using the compile commands of the build folder $1
# (default build/, configured already). Checks the game's sources (src/ outside src/platform/)
# and the headers they include; with --all as $2 the engine layer too (about twice as long: it
# pulls in the libraries' headers). Exits 1 on any finding.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
[ -f "$build/compile_commands.json" ] || { echo "check_tidy: no $build/compile_commands.json; configure first"; exit 1; }
cd "$root"
jobs="$(nproc)"
set +e
if [ "${2:-}" = "--all" ]; then
  list() { find src -name '*.cpp'; }
else
  list() { find src -name '*.cpp' -not -path 'src/platform/*'; }
fi
list | sort | xargs -P "$jobs" -n 4 clang-tidy -p "$build" --quiet 2>&1 |
  grep -vE '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$|^Suppressed [0-9]+ warnings|^Use -header-filter|^Use -system-headers'
status=${PIPESTATUS[2]}
set -e
if [ "$status" -ne 0 ]; then
  echo "check_tidy: findings above (fix them, or say why in a NOLINT comment)"
  exit 1
fi
echo "check_tidy: ok"
