#!/usr/bin/env bash
# Finding the game among many prefixes: 40 Lutris games, each with a prefix
# whose user.reg holds 3 MiB of other keys, the launcher's key only in the
# last one; the whole run (a game that exits at once started through the
# prefix's runner) against `grep -F -l` finding the key in the same files,
# side by side in one hyperfine run. Prints the ratio of the medians
# (goal: at most 1.5).
#   bench/managers.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-30}
scripts/install-deps.sh bench
cmake --workflow --preset bench >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
game=$PWD/build/bench/bench/noop-game
python3 - "$work" "$game" <<'PY'
import os, shutil, sys
work, game = sys.argv[1], sys.argv[2]
home = os.path.join(work, "home")
games = os.path.join(home, ".config/lutris/games")
runner = os.path.join(home, ".local/share/lutris/runners/wine/bench/bin")
os.makedirs(games)
os.makedirs(runner)
shutil.copy(game, os.path.join(runner, "wine"))
filler = []
for i in range(10000):
    filler += ["", f"[Software\\\\Vendor {i:05}\\\\Product\\\\Settings] 1797615662", "#time=1dd8f16f3301ccc",
               f'"Value"="{i} some text of a setting"', f'"Path"="C:\\\\Program Files\\\\Vendor {i}\\\\bin"',
               '"Font"=hex:f5,ff,ff,ff,00,00,00,00,00,00,00,00,00,00,00,00,bc,02,00,00,\\',
               "  00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00"]
head = ["WINE REGISTRY Version 2", ";; All keys relative to REGISTRY\\\\User\\\\S-1-5-21-0-0-0-1000", "", "#arch=win64"]
key = ["", "[Software\\\\VB and VBA Program Settings\\\\VO4Launcher\\\\Settings] 1797615664",
       '"1.23"="not-available"', '"1.24"="C:\\\\Program Files\\\\Velvet Orbit 4\\\\vo4.exe"']
for n in range(40):
    prefix = os.path.join(home, f"Games/game-{n:02}")
    os.makedirs(os.path.join(prefix, "dosdevices"))
    os.makedirs(os.path.join(prefix, "drive_c/Program Files/Velvet Orbit 4"))
    os.symlink("../drive_c", os.path.join(prefix, "dosdevices/c:"))
    open(os.path.join(prefix, "drive_c/Program Files/Velvet Orbit 4/vo4.exe"), "w").close()
    lines = head + filler[: len(filler) // 2] + (key if n == 39 else []) + filler[len(filler) // 2 :]
    open(os.path.join(prefix, "user.reg"), "w").write("\n".join(lines) + "\n")
    open(os.path.join(games, f"game-{n:02}-1700000000.yml"), "w").write(
        f"game:\n  prefix: {prefix}\nwine:\n  version: bench\n")
PY
echo "user.reg: $(stat -c %s "$work/home/Games/game-00/user.reg") bytes each, 40 of them"
needle='[Software\\VB and VBA Program Settings\\VO4Launcher\\Settings]'
hyperfine -N --warmup 3 --runs "$runs" --export-json "$work/managers.json" \
  -n launcher "env -i HOME=$work/home PATH=/usr/bin:/bin build/bench/vo4launcher vo4://secret@h:1/1.24" \
  -n grep "grep -F -l -e '$needle' $(printf '%s ' "$work"/home/Games/*/user.reg)"
python3 - "$work/managers.json" <<'PY'
import json, sys
results = {r["command"]: r["median"] for r in json.load(open(sys.argv[1]))["results"]}
launcher, grep = results["launcher"], results["grep"]
print(f"median: launcher {launcher * 1e3:.1f} ms, grep -F -l {grep * 1e3:.1f} ms; "
      f"ratio {launcher / grep:.2f} (goal: at most 1.5)")
PY
