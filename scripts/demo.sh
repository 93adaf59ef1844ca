#!/usr/bin/env bash
# Opens two links against a demo install in a throw-away config folder. The
# demo's "game" is a stand-in that prints the server it was asked to join.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh posix
cmake --preset linux >/dev/null
cmake --build --preset linux --target vo4launcher vo4-standin-game >/dev/null

demo=$(mktemp -d)
trap 'rm -rf "$demo"' EXIT
mkdir -p "$demo/config/VO4Launcher"
cat > "$demo/config/VO4Launcher/settings.ini" <<INI
[Settings]
1.23=not-available
1.24="$PWD/build/linux/vo4-standin-game"
INI
export XDG_CONFIG_HOME="$demo/config" VO4_STANDIN_RECORD="$demo/started"

echo "Demo install: 1.24 installed, 1.23 not ($XDG_CONFIG_HOME/VO4Launcher/settings.ini)"
echo
echo "Opening a 1.24 link to play.example.net:2302 with a password:"
# Into a file, which the game keeps as its output too (a pipe it would not
# get: the launcher hands no pipe of its caller's to a game).
status=0
build/linux/vo4launcher 'vo4://secret@play.example.net:2302/1.24' >"$demo/output" 2>&1 || status=$?
for _ in $(seq 100); do [ -e "$VO4_STANDIN_RECORD" ] && break; sleep 0.05; done
cat "$demo/output"
echo "  launcher exit status $status"
[ -e "$VO4_STANDIN_RECORD" ] || { echo "the game did not start" >&2; exit 1; }
echo
echo "Opening a 1.23 link:"
status=0
build/linux/vo4launcher 'vo4://play.example.net/1.23' 2>&1 || status=$?
echo "  launcher exit status $status"
