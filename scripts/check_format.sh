#!/usr/bin/env bash
# Checks that C++ files follow .clang-format: those changed since the git revision $1 (committed or
# not), or every tracked one without an argument. Lists the files to fix and exits 1 when any is off.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
patterns=('*.cpp' '*.h' '*.inc')
if [ $# -gt 0 ]; then
  mapfile -t files < <(git diff --name-only --diff-filter=d "$1" -- "${patterns[@]}")
else
  mapfile -t files < <(git ls-files -- "${patterns[@]}")
fi
[ ${#files[@]} -eq 0 ] && { echo "check_format: no C++ files to check"; exit 0; }
# One clang-format for all of them; its messages start with the file's name.
mapfile -t bad < <(clang-format --dry-run -Werror "${files[@]}" 2>&1 | grep -oE '^[^:]+:[0-9]+:[0-9]+: error' | cut -d: -f1 | sort -u || true)
if [ ${#bad[@]} -gt 0 ]; then
  printf 'check_format: not formatted (run clang-format -i on them):\n'
  printf '  %s\n' "${bad[@]}"
  exit 1
fi
echo "check_format: ${#files[@]} files ok"
