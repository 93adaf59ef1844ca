#!/usr/bin/env bash
# Fuzzes the whole path from argument text to the game's command line, the
# reader of a Wine prefix's registry files and the readers of the prefix
# managers' files, side by side.
#   scripts/fuzz.sh [SECONDS]     default 30; 0 runs until stopped
# New inputs collect in build/fuzz/corpus, build/fuzz/registry/corpus and
# build/fuzz/manager-files/corpus; findings land beside them as crash-*. A
# finding worth keeping goes into the matching tests/fuzz/*corpus folder,
# where every test run replays it.
set -euo pipefail
cd "$(dirname "$0")/.."
export VO4_FUZZ_SECONDS=${1:-30}
logs=(build/fuzz/last-run.log build/fuzz/registry/last-run.log build/fuzz/manager-files/last-run.log)
workflow=$(mktemp)
trap 'rm -f "$workflow"' EXIT
# A count from an earlier run must never pass for this one's.
rm -f "${logs[@]}"
status=0
cmake --workflow --preset fuzz >"$workflow" 2>&1 || status=$?
counts=()
for log in "${logs[@]}"; do
  counts+=("$(awk '/stat::number_of_executed_units/ {print $2}' "$log" 2>/dev/null || true)")
done
if [ "$status" -ne 0 ]; then
  tail -40 "$workflow"
  for log in "${logs[@]}"; do [ -f "$log" ] && tail -40 "$log"; done
  echo "fuzzing: a finding or a failure (links: ${counts[0]:-?}, registry: ${counts[1]:-?}," \
    "manager files: ${counts[2]:-?} executions; see ${logs[*]})"
  exit 1
fi
echo "fuzzing: links ${counts[0]}, registry text ${counts[1]}, manager files ${counts[2]} executions" \
  "in ${VO4_FUZZ_SECONDS}s each, without a finding"
