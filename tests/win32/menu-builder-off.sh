#!/usr/bin/env bash
# Wine's menu builder is off in the prefixes that wine-run.sh makes: the
# setup's Start-menu entry stays a shortcut inside the prefix, and nothing
# is written into the user's own menus or desktop.
#   menu-builder-off.sh SETUP
set -euo pipefail
setup=$1
run=$(cd "$(dirname "$0")/../../scripts" && pwd)/wine-run.sh
work=$(mktemp -d)
trap '"$run" --stop "$work/prefix" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" XDG_CONFIG_HOME="$work/home/.config"
mkdir -p "$HOME"
"$run" "$work/prefix" "$setup" /S
entry=$(find "$work/prefix/drive_c/users" -name 'VO4 Launcher*check links.lnk' -print -quit)
[ -n "$entry" ] || { echo "the setup made no Start-menu entry"; exit 1; }
# Shell32 hands a new shortcut to the menu builder without waiting for it;
# run as shell32 runs it, here waited for, it writes what it would.
windows="C:${entry#"$work/prefix/drive_c"}"
"$run" "$work/prefix" winemenubuilder.exe -w "${windows//\//\\}" >/dev/null 2>&1 || true
written=$(find "$HOME" \( -name '*.desktop' -o -name '*.menu' \) -print)
[ -z "$written" ] || { printf 'written outside the prefix:\n%s\n' "$written"; exit 1; }
echo "nothing written outside the prefix"
