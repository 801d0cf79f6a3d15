#!/usr/bin/env bash
# Runs the fuzz targets of a fuzz build (cmake -DSKERROW_FUZZ=ON with clang++-14):
#   fuzz/run.sh BUILD_DIR SECONDS [TARGET...]     (targets: action_asset course prefs water_data)
# Each target starts from its seeds (fuzz/seeds/<name>/ and the game's own files of that kind in
# content/) and keeps what it learns in BUILD_DIR/fuzz-corpus/<name>. A crash, leak, sanitizer report
# or timeout stops that target, leaves the input in BUILD_DIR/fuzz-findings/ and fails the run.
# Long runs: fuzz/run.sh build-fuzz 600 course
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "$1" && pwd)"
seconds="$2"
shift 2
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(action_asset course prefs water_data)
declare -A content=([action_asset]=input [course]=courses [water_data]=water [prefs]=)
mkdir -p "$build/fuzz-findings"
status=0
for t in "${targets[@]}"; do
  corpus="$build/fuzz-corpus/$t"
  mkdir -p "$corpus"
  cp -n "$root/fuzz/seeds/$t/"* "$corpus/" 2>/dev/null || true
  if [ -n "${content[$t]}" ]; then cp -n "$root/content/${content[$t]}/"*.json "$corpus/" 2>/dev/null || true; fi
  log="$build/fuzz-findings/$t.log"
  # The preferences target writes a file per input; in memory when the machine has a tmpfs.
  tmp="${TMPDIR:-/tmp}"
  if [ "$t" = prefs ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then tmp=/dev/shm; fi
  if TMPDIR="$tmp" UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ASAN_OPTIONS=detect_leaks=1 \
      "$build/fuzz/fuzz_$t" "$corpus" -dict="$root/fuzz/$t.dict" -max_total_time="$seconds" \
      -timeout=10 -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 \
      -artifact_prefix="$build/fuzz-findings/$t-" >"$log" 2>&1; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo 0)
    echo "fuzz $t: ${seconds}s, $runs inputs ($((runs / (seconds > 0 ? seconds : 1)))/s), no findings"
  else
    echo "fuzz $t: FOUND A FAULT, see $log and $build/fuzz-findings/$t-*" >&2
    tail -n 40 "$log" >&2
    status=1
  fi
done
exit $status
