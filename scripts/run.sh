#!/usr/bin/env bash
# Sets up, builds and starts the game. Arguments go to skerrow (try --help).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/build.sh"
exec "$root/build/skerrow" "$@"
