#!/usr/bin/env bash
# Fuzzes the whole path from argument text to the game's command line.
#   scripts/fuzz.sh [SECONDS]     default 30; 0 runs until stopped
# New inputs collect in build/fuzz/corpus; findings land in build/fuzz/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target link_fuzzer >/dev/null
mkdir -p build/fuzz/corpus
log=build/fuzz/last-run.log
status=0
build/fuzz/tests/fuzz/link_fuzzer -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
  -artifact_prefix=build/fuzz/ build/fuzz/corpus tests/fuzz/corpus >"$log" 2>&1 || status=$?
runs=$(awk '/stat::number_of_executed_units/ {print $2}' "$log")
if [ "$status" -ne 0 ]; then
  tail -40 "$log"
  echo "fuzzing: a finding after ${runs:-?} executions (see $log)"
  exit 1
fi
echo "fuzzing: $runs executions in ${seconds}s without a finding"
