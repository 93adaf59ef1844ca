#!/usr/bin/env bash
# Fuzzes the whole path from argument text to the game's command line.
#   scripts/fuzz.sh [SECONDS]     default 30; 0 runs until stopped
# New inputs collect in build/fuzz/corpus; findings land in build/fuzz/. A
# finding worth keeping goes into tests/fuzz/corpus, where every test run
# replays it.
set -euo pipefail
cd "$(dirname "$0")/.."
export VO4_FUZZ_SECONDS=${1:-30}
log=build/fuzz/last-run.log
workflow=$(mktemp)
trap 'rm -f "$workflow"' EXIT
# A count from an earlier run must never pass for this one's.
rm -f "$log"
status=0
cmake --workflow --preset fuzz >"$workflow" 2>&1 || status=$?
runs=$(awk '/stat::number_of_executed_units/ {print $2}' "$log" 2>/dev/null || true)
if [ "$status" -ne 0 ]; then
  tail -40 "$workflow"
  [ -f "$log" ] && tail -40 "$log"
  echo "fuzzing: a finding or a failure after ${runs:-?} executions (see $log)"
  exit 1
fi
echo "fuzzing: $runs executions in ${VO4_FUZZ_SECONDS}s without a finding"
