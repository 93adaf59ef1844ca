#!/usr/bin/env bash
# The launcher's whole run (settings read, link parsed, a game that exits at
# once started) against a C program that only starts the same game, side by
# side in one hyperfine run; prints the ratio of the medians. Then the
# command-line benchmark. Usage: bench/startup.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-500}
scripts/install-deps.sh bench
cmake --preset bench >/dev/null
cmake --build --preset bench >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
game=$PWD/build/bench/bench/noop-game
mkdir -p "$work/config/VO4Launcher"
printf '[Settings]\n1.23=not-available\n1.24=%s\n' "$game" >"$work/config/VO4Launcher/settings.ini"
export XDG_CONFIG_HOME=$work/config
unset DISPLAY WAYLAND_DISPLAY

hyperfine -N --warmup 50 --runs "$runs" --export-json "$work/startup.json" \
  -n vo4launcher "build/bench/vo4launcher vo4://secret@play.example.net:2302/1.24" \
  -n spawn-only "build/bench/bench/spawn-only $game -connect play.example.net:2302 -password=secret"
python3 - "$work/startup.json" <<'PY'
import json, sys
results = {r["command"]: r["median"] for r in json.load(open(sys.argv[1]))["results"]}
launcher, floor = results["vo4launcher"], results["spawn-only"]
print(f"median: vo4launcher {launcher * 1e6:.0f} us, spawn-only {floor * 1e6:.0f} us, ratio {launcher / floor:.2f} (goal: at most 1.2)")
PY

build/bench/bench/command_line_bench --benchmark_min_time=0.2
