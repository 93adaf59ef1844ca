#!/usr/bin/env bash
# Finding the game among many prefixes: 40 Lutris games, each with a prefix
# whose user.reg holds 3 MiB of other keys, the launcher's key only in the
# last one; the whole run (a game that exits at once started through the
# prefix's runner) against `grep -F -l` finding the key in the same files,
# side by side in one hyperfine run; then the same with the tests' hostile
# manager files beside them (a 3 MiB key over many values in Heroic's JSON
# and Steam's VDF, a 1 MiB scalar aliased 60,000 times and 60,000 nested
# brackets in Lutris' YAML) against `grep -F -l` over all those files.
# Prints the ratio of the medians of each, and fails when either is over
# the goal of 1.5.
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
compare() {  # NAME FILES...
  local name=$1
  shift
  hyperfine -N --warmup 3 --runs "$runs" --export-json "$work/$name.json" \
    -n launcher "env -i HOME=$work/home PATH=/usr/bin:/bin build/bench/vo4launcher vo4://secret@h:1/1.24" \
    -n grep "grep -F -l -e '$needle' $(printf "'%s' " "$@")"
  python3 - "$work/$name.json" "$name" <<'PY' || over+=("$name")
import json, sys
results = {r["command"]: r["median"] for r in json.load(open(sys.argv[1]))["results"]}
launcher, grep = results["launcher"], results["grep"]
ratio = launcher / grep
print(f"{sys.argv[2]}: median launcher {launcher * 1e3:.1f} ms, grep -F -l {grep * 1e3:.1f} ms; "
      f"ratio {ratio:.2f} (goal: at most 1.5)")
sys.exit(0 if ratio <= 1.5 else 1)
PY
}
over=()
compare prefixes "$work"/home/Games/*/user.reg

python3 - "$work/home" <<'PY'
import os, sys
home = sys.argv[1]
def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    open(path, "w").write(text)
big = "k" * (3 << 20)
write(f"{home}/.config/heroic/GamesConfig/vo4hostile.json",
      '{"' + big + '": {' + ", ".join(f'"{i}": 0' for i in range(70000)) + "}}")
write(f"{home}/.local/share/Steam/steamapps/libraryfolders.vdf",
      '"libraryfolders"\n{\n\t"' + big + '"\n\t{\n' + "".join(f'\t\t"{i}"\t"0"\n' for i in range(70000)) + "\t}\n}\n")
write(f"{home}/.config/lutris/games/a-aliases.yml", "key: &k " + "k" * (1 << 20) + "\nmany:\n" + "- *k\n" * 60000)
write(f"{home}/.config/lutris/games/a-nested.yml", "game: " + "[" * 60000 + "]" * 60000 + "\n")
PY
compare hostile "$work"/home/Games/*/user.reg "$work"/home/.config/heroic/GamesConfig/vo4hostile.json \
  "$work"/home/.local/share/Steam/steamapps/libraryfolders.vdf "$work"/home/.config/lutris/games/a-*.yml
if [ ${#over[@]} -gt 0 ]; then
  echo "over the goal: ${over[*]}"
  exit 1
fi
echo "both within the goal"
