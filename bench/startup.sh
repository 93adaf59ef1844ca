#!/usr/bin/env bash
# The launcher's whole run as it ships (settings read, link parsed, a game
# that exits at once started) against two C programs that only start the
# same game, one linked as the launcher is (the C library dynamically), one
# statically; all three side by side in one hyperfine run. Prints the ratio
# of the medians against each. Then the command-line benchmark.
#   bench/startup.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-500}
scripts/install-deps.sh bench
cmake --workflow --preset bench >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
game=$PWD/build/bench/bench/noop-game
mkdir -p "$work/config/VO4Launcher"
printf '[Settings]\n1.23=not-available\n1.24=%s\n' "$game" >"$work/config/VO4Launcher/settings.ini"
export XDG_CONFIG_HOME=$work/config
unset DISPLAY WAYLAND_DISPLAY

floor_args="$game -connect play.example.net:2302 -password=secret"
hyperfine -N --warmup 50 --runs "$runs" --export-json "$work/startup.json" \
  -n vo4launcher "build/bench/vo4launcher vo4://secret@play.example.net:2302/1.24" \
  -n spawn-only "build/bench/bench/spawn-only $floor_args" \
  -n spawn-only-static "build/bench/bench/spawn-only-static $floor_args"
python3 - "$work/startup.json" <<'PY'
import json, sys
results = {r["command"]: r["median"] for r in json.load(open(sys.argv[1]))["results"]}
launcher, dynamic, static = results["vo4launcher"], results["spawn-only"], results["spawn-only-static"]
print(f"median: vo4launcher {launcher * 1e6:.0f} us, spawn-only {dynamic * 1e6:.0f} us, "
      f"spawn-only-static {static * 1e6:.0f} us")
print(f"ratio against the dynamic floor {launcher / dynamic:.2f} (goal: at most 1.10), "
      f"against the static floor {launcher / static:.2f}")
PY

build/bench/bench/command_line_bench --benchmark_min_time=0.2
