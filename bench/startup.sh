#!/usr/bin/env bash
# The launcher's whole run as it ships (settings read, link parsed, a game
# that exits at once started) against two C programs that only start the
# same game, one linked as the launcher is (the C library dynamically), one
# statically. First in instructions under callgrind, which do not vary from
# run to run, against the dynamic floor; then all three side by side in one
# hyperfine run, the ratio of the medians against each. Then the
# command-line benchmark. Exits 1 when a goal is missed.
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

# The prefix route: no [Settings] in settings.ini, the game's settings in a
# Wine prefix's user.reg among a fresh prefix's worth of other keys (about
# 700 lines), and the same game standing in for `wine` on PATH.
prefix=$work/prefix
mkdir -p "$prefix/dosdevices" "$prefix/drive_c/Program Files/Velvet Orbit 4" "$work/bin" "$work/wine-config"
ln -s ../drive_c "$prefix/dosdevices/c:"
: >"$prefix/drive_c/Program Files/Velvet Orbit 4/vo4.exe"
cp "$game" "$work/bin/wine"
python3 - "$prefix/user.reg" <<'PY'
import sys
lines = ["WINE REGISTRY Version 2", ";; All keys relative to REGISTRY\\\\User\\\\S-1-5-21-0-0-0-1000", "", "#arch=win64"]
for i in range(120):
    lines += ["", f"[Control Panel\\\\Setting {i:03}\\\\Sub] 1797615662", "#time=1dd8f16f3301ccc",
              f'"Value"="{i} some text"', '"Font"=hex:f5,ff,ff,ff,00,00,00,00,00,00,00,00,00,00,00,00,bc,02,00,00,\\',
              "  00,00,00,00,00,00,00,00"]
    if i == 60:
        lines += ["", "[Software\\\\VB and VBA Program Settings\\\\VO4Launcher\\\\Settings] 1797615664",
                  '"1.23"="not-available"', '"1.24"="C:\\\\Program Files\\\\Velvet Orbit 4\\\\vo4.exe"']
open(sys.argv[1], "w").write("\n".join(lines) + "\n")
PY

floor_args="$game -connect play.example.net:2302 -password=secret"
link=vo4://secret@play.example.net:2302/1.24

# The loader and the start both read the environment: the same small one for
# both, so that the count is this program's and not this shell's. The
# profiles stay in build/bench/ for callgrind_annotate.
counted() {
  local name=$1
  shift
  env -i HOME="$HOME" PATH=/usr/bin:/bin XDG_CONFIG_HOME="$XDG_CONFIG_HOME" \
    valgrind --tool=callgrind --callgrind-out-file="build/bench/startup-$name.callgrind" "$@" >/dev/null 2>&1
  callgrind_annotate --inclusive=yes "build/bench/startup-$name.callgrind" >"$work/$name.txt"
}
counted launcher build/bench/vo4launcher "$link"
counted floor build/bench/bench/spawn-only $floor_args
status=0
python3 - "$work" <<'PY' || status=1
import re, sys
def counts(name):
    text = open(f"{sys.argv[1]}/{name}.txt").read()
    total = int(re.search(r"^\s*([\d,]+).*PROGRAM TOTALS", text, re.M).group(1).replace(",", ""))
    # The dynamic loader's own work: binding symbols, relocating, mapping.
    loader = re.search(r"^\s*([\d,]+) .*:_dl_start \[", text, re.M)
    return total, int(loader.group(1).replace(",", "")) if loader else None
(launcher, launcher_loader), (floor, floor_loader) = counts("launcher"), counts("floor")
share = lambda part, total: f"{part / total:.0%}" if part is not None else "unknown"
ratio = launcher / floor
print(f"instructions: vo4launcher {launcher:,} ({share(launcher_loader, launcher)} in the dynamic loader), "
      f"spawn-only {floor:,} ({share(floor_loader, floor)})")
print(f"ratio in instructions {ratio:.2f} (goal: at most 2.00): {'met' if ratio <= 2.0 else 'missed'}")
sys.exit(0 if ratio <= 2.0 else 1)
PY
hyperfine -N --warmup 50 --runs "$runs" --export-json "$work/startup.json" \
  -n vo4launcher "build/bench/vo4launcher $link" \
  -n spawn-only "build/bench/bench/spawn-only $floor_args" \
  -n spawn-only-static "build/bench/bench/spawn-only-static $floor_args" \
  -n plain-route "env XDG_CONFIG_HOME=$XDG_CONFIG_HOME build/bench/vo4launcher $link" \
  -n prefix-route "env XDG_CONFIG_HOME=$work/wine-config WINEPREFIX=$prefix PATH=$work/bin build/bench/vo4launcher $link"
python3 - "$work/startup.json" <<'PY' || status=1
import json, sys
results = {r["command"]: r["median"] for r in json.load(open(sys.argv[1]))["results"]}
launcher, dynamic, static = results["vo4launcher"], results["spawn-only"], results["spawn-only-static"]
print(f"median: vo4launcher {launcher * 1e6:.0f} us, spawn-only {dynamic * 1e6:.0f} us, "
      f"spawn-only-static {static * 1e6:.0f} us")
verdict = lambda ratio, goal: "met" if ratio <= goal else "missed"
ratio = launcher / dynamic
print(f"ratio in time against the dynamic floor {ratio:.2f} (goal: at most 1.05): {verdict(ratio, 1.05)}; "
      f"against the static floor {launcher / static:.2f}")
plain, prefix = results["plain-route"], results["prefix-route"]
print(f"median: settings.ini {plain * 1e6:.0f} us, Wine prefix {prefix * 1e6:.0f} us (both started through env); "
      f"ratio {prefix / plain:.2f} (goal: at most 1.10): {verdict(prefix / plain, 1.10)}")
sys.exit(0 if ratio <= 1.05 and prefix / plain <= 1.10 else 1)
PY

build/bench/bench/command_line_bench --benchmark_min_time=0.2
exit $status
