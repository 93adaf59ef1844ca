#!/usr/bin/env bash
# The POSIX launcher against a real Wine prefix, with nothing written by
# hand: a Windows program of ours stores the settings with RegSetValueExW as
# the game's installer does, a Windows stand-in is "the game", and the
# launcher reads the prefix's user.reg and starts the stand-in through Wine.
# Last, one link through the desktop's own dispatch (gio open and the
# package's desktop file).
#   real-prefix.sh LAUNCHER PIECES_DIR PREFIX SOURCE_DIR
set -euo pipefail
launcher=$1 pieces=$2 prefix=$3 source=$4
work=$(mktemp -d)
run() { "$source/scripts/wine-run.sh" "$prefix" "$@"; }
trap '"$source/scripts/wine-run.sh" --stop "$prefix" || true; rm -rf "$work"' EXIT

# Wine reads its arguments in the session's locale, UTF-8 on any current
# desktop; so do the launcher's links.
export LANG=C.UTF-8
unset LC_ALL
# A prefix of this test's own, booted once and kept in the build folder.
run cmd /c exit 0 >/dev/null
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
DISPLAY=$(cat "$prefix.state/display")
export DISPLAY

. "$source/tests/check.sh"

# Installs the stand-in as the game at a Windows path, stored as given.
unix_path() { # a C:\ path in the prefix
  local rest=${1#[Cc]:\\}
  printf '%s/drive_c/%s' "$prefix" "${rest//\\//}"
}
install_game() { # WINDOWS_PATH STORED_VALUE [expand]
  local unix
  unix=$(unix_path "$1")
  mkdir -p "$(dirname "$unix")"
  cp "$pieces/standin-game.exe" "$unix"
  run "$pieces/write-settings.exe" 1.23 not-available
  run "$pieces/write-settings.exe" 1.24 "$2" ${3:-}
  # The registry reaches user.reg when the server saves it: on its way out.
  "$source/scripts/wine-run.sh" --end "$prefix"
}

record_win='Z:'$(printf '%s' "$work/record" | tr / '\\')
# What the stand-in got from its C runtime after its own name, one argument
# a line; empty after a while without it.
game_arguments() {
  for _ in $(seq 600); do [ -e "$work/record" ] && break; sleep 0.05; done
  [ -e "$work/record" ] || return 0
  iconv -f UTF-16LE -t UTF-8 <"$work/record" | tr '\0' '\n' | tail -n +3
  rm -f "$work/record" "$work/record.module"
}
# Its messages are read from standard error: a dialog would wait for a click.
mkdir -p "$work/no-dialogs"
printf '#!/bin/sh\nexit 0\n' >"$work/no-dialogs/zenity"
chmod +x "$work/no-dialogs/zenity"
launch() { # LINK, with the launcher's settings coming from the prefix only
  env -i HOME="$work/home" PATH="$work/no-dialogs:$work/home/.nix-profile/bin:/usr/bin:/bin" LANG=C.UTF-8 XDG_CONFIG_HOME="$work/config" WINEPREFIX="$prefix" \
    WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY="$DISPLAY" VO4_STANDIN_RECORD="$record_win" \
    "$launcher" "$1" >"$work/launcher.out" 2>&1
}
mkdir -p "$work/home" "$work/config"

install_game 'C:\Program Files\Velvet Orbit 4\vo4.exe' 'C:\Program Files\Velvet Orbit 4\vo4.exe'
links=(
  'vo4://secret@play.example.net:2302/1.24'
  'vo4://se%20cr%22et%5C%5C%22x%5C@play.example.net:2302/1.24'
  'vo4://s%C3%BCcret%F0%9F%8E%AE@pl%C3%A4y.example.net/1.24'
  'vo4://a\b" -evil "c@h:1/1.24'
)
expected=(
  $'-connect\nplay.example.net:2302\n-password=secret'
  $'-connect\nplay.example.net:2302\n-password=se cr"et\\\\"x\\'
  $'-connect\npläy.example.net:10052\n-password=sücret🎮'
  $'-connect\nh:1\n-password=a\\b -evil c'
)
for i in "${!links[@]}"; do
  launch "${links[$i]}"
  check "a real prefix: ${links[$i]}" "$(game_arguments)" "${expected[$i]}"
done
check "the launcher said nothing" "$(cat "$work/launcher.out")" ""

# A game folder with non-ASCII letters, stored as REG_EXPAND_SZ.
install_game 'C:\Program Files\Velvet Örbit 4\vo4.exe' '%ProgramFiles%\Velvet Örbit 4\vo4.exe' expand
launch 'vo4://s%C3%BCcret@play.example.net:2302/1.24'
check "an expandable value and a non-ASCII folder" "$(game_arguments)" \
  $'-connect\nplay.example.net:2302\n-password=sücret'

# Through the desktop: the package's desktop file, as gio finds it.
mkdir -p "$work/share/applications" "$work/bin"
cp "$source/packaging/linux/vo4launcher.desktop" "$work/share/applications/"
update-desktop-database "$work/share/applications"
ln -s "$launcher" "$work/bin/vo4launcher"
env -i HOME="$work/home" PATH="$work/bin:/usr/bin:/bin" LANG=C.UTF-8 XDG_DATA_DIRS="$work/share" \
  XDG_DATA_HOME="$work/home/data" \
  XDG_CONFIG_HOME="$work/config" WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
  DISPLAY="$DISPLAY" VO4_STANDIN_RECORD="$record_win" gio open 'vo4://se%20cret@play.example.net:2302/1.24' || true
check "gio open with the package's desktop file" "$(game_arguments)" \
  $'-connect\nplay.example.net:2302\n-password=se cret'

# Found as Lutris records it, with nothing in WINEPREFIX: its game file
# names the prefix and its runner, here a link to this machine's Wine.
mkdir -p "$work/config/lutris/games" "$work/home/.local/share/lutris/runners/wine/lutris-test/bin"
ln -sf "$(command -v wine)" "$work/home/.local/share/lutris/runners/wine/lutris-test/bin/wine"
printf 'game:\n  prefix: %s\nwine:\n  version: lutris-test\n' "$prefix" >"$work/config/lutris/games/vo4-1.yml"
env -i HOME="$work/home" PATH="$work/no-dialogs:/usr/bin:/bin" LANG=C.UTF-8 XDG_CONFIG_HOME="$work/config" \
  WINEDEBUG=-all DISPLAY="$DISPLAY" VO4_STANDIN_RECORD="$record_win" \
  "$launcher" 'vo4://s%C3%BCcret@play.example.net:2302/1.24' >"$work/launcher.out" 2>&1
check "a Lutris prefix and runner, found with nothing written by hand" "$(game_arguments)" \
  $'-connect\nplay.example.net:2302\n-password=sücret'
rm -rf "$work/config/lutris"

# The game's file gone: the message that sends the player to the installer.
rm -f "$(unix_path 'C:\Program Files\Velvet Örbit 4\vo4.exe')"
launch 'vo4://h/1.24' || true
check "the game's file gone" "$(head -1 "$work/launcher.out")" \
  "VO4 Launcher - Error: The Velvet Orbit 4 .exe file doesn't exist anymore"
# Stored forms that reach Wine's cmd, start or a shell, on both routes: a
# link that any of them would read is refused and nothing runs; a simple link
# reaches the game through the form. The batch file and a shortcut to it as
# players keep them.
mkdir -p "$prefix/drive_c/Games" "$prefix/drive_c/users/Public/Desktop"
printf '@"C:\\Program Files\\Velvet Orbit 4\\vo4.exe" %%*\r\n' >"$prefix/drive_c/Games/start-vo4.bat"
shortcut='C:\users\Public\Desktop\VO4 bat.lnk'
run "$pieces/make-shortcut.exe" "$shortcut" 'C:\Games\start-vo4.bat'
# Nothing of the shell's left running when the links start.
"$source/scripts/wine-run.sh" --end "$prefix"
canary=$work/canary.txt
attacks=(
  "vo4://x&echo.PWNED%3E%3EZ:$(printf '%s' "$canary" | sed 's|/|%5C|g')@h/1.24"
  "vo4://a;touch%20$canary@h/1.24"
  "vo4://x\$(touch\${IFS}$canary)@h/1.24"
  "vo4://se%20cret@h/1.24"
)
# Wine's own wineconsole starts the rest of its line, the batch file through
# cmd: as Wine ships it, and copied where Lutris keeps a runner's build.
console=
for f in /usr/lib/i386-linux-gnu/wine/i386-windows/wineconsole.exe /usr/lib/wine/i386-windows/wineconsole.exe; do
  [ -f "$f" ] && console=$f && break
done
runner_console="$work/home/.local/share/lutris/runners/wine/wine-ge-8-26-x86_64/lib/wine/i386-windows/wineconsole.exe"
mkdir -p "$(dirname "$runner_console")"
cp "$console" "$runner_console"
settings_forms=(
  "wine $console C:\\Games\\start-vo4.bat"
  "wine $runner_console C:\\Games\\start-vo4.bat"
  'wine "C:\Games\start-vo4.bat"'
  "wine \"$shortcut\""
  "env WINEPREFIX=\"$prefix\" wine C:\\windows\\command\\start.exe /Unix \"$prefix/drive_c/users/Public/Desktop/VO4 bat.lnk\""
  'wine start /wait C:\Games\start-vo4'
  'env -S "wine C:\\Games\\start-vo4.bat"'
  'sh -c "cd /tmp && exec wine C:/Games/start-vo4.bat \"$@\"" vo4'
  'bash -c "wine C:/Games/start-vo4.bat \"$@\"" vo4'
)
prefix_forms=(
  'C:\windows\system32\start.exe /wait C:\Games\start-vo4.bat'
  "\"$shortcut\""
)
mkdir -p "$work/config/VO4Launcher"
try_form() { # ROUTE FORM
  local link
  for link in "${attacks[@]}"; do
    launch "$link" || true
    check "refused ($1: $2; $link)" "$(cat "$work/launcher.out")" \
      $'VO4Launcher: Run-Time Error5\nInvalid procedure call or argument'
  done
  sleep 2
  check "nothing ran ($1: $2)" "$([ -e "$canary" ] && echo written; [ -e "$work/record" ] && echo started)" ""
  launch 'vo4://Se.cr-et_42+x@play.example.net:2302/1.24'
  check "a simple link through the form ($1: $2)" "$(game_arguments)" \
    $'-connect\nplay.example.net:2302\n-password=Se.cr-et_42+x'
}
for form in "${settings_forms[@]}"; do
  printf '[Settings]\n1.24=%s\n' "$form" >"$work/config/VO4Launcher/settings.ini"
  try_form settings.ini "$form"
done
rm -f "$work/config/VO4Launcher/settings.ini"
for form in "${prefix_forms[@]}"; do
  install_game 'C:\Program Files\Velvet Orbit 4\vo4.exe' "$form"
  try_form prefix "$form"
done

# Chains known to pass words on: the game's own file through Wine, its start
# /unix and its explorer's desktop, behind the wrappers of the table (those
# not installed here are stand-ins that do what the real ones do: exec "$@",
# where a package manager puts them, as the launcher knows them by where they
# lie). Quotes, blanks, &, $(…) and ; reach the game as the link gave them.
install_game 'C:\Program Files\Velvet Orbit 4\vo4.exe' 'C:\Program Files\Velvet Orbit 4\vo4.exe'
mkdir -p "$work/home/.nix-profile/bin"
for wrapper in gamemoderun mangohud prime-run obs-gamecapture; do
  # mangohud also takes --dlsym before the program.
  printf '#!/bin/sh\n[ "$1" = --dlsym ] && shift\nexec "$@"\n' >"$work/home/.nix-profile/bin/$wrapper"
  chmod +x "$work/home/.nix-profile/bin/$wrapper"
done
game='"C:\Program Files\Velvet Orbit 4\vo4.exe"'
safe_forms=(
  "wine $game"
  "WINEDEBUG=-all wine $game"
  "env WINEPREFIX=\"$prefix\" WINEDEBUG=-all wine $game"
  "gamemoderun mangohud --dlsym prime-run obs-gamecapture nice -n 5 taskset -c 0 ionice -c 3 wine $game -windowed"
  "wine start /unix \"$prefix/drive_c/Program Files/Velvet Orbit 4/vo4.exe\""
  "wine explorer /desktop=vo4,800x600 $game"
)
hostile='vo4://a%22b%20c%26d$(touch%20X);e%5C%22@play.example.net:2302/1.24'
for form in "${safe_forms[@]}"; do
  printf '[Settings]\n1.24=%s\n' "$form" >"$work/config/VO4Launcher/settings.ini"
  launch "$hostile"
  check "any text through $form" "$(game_arguments | tail -3)" \
    $'-connect\nplay.example.net:2302\n-password=a"b c&d$(touch X);e\\"'
done
# explorer's desktop stays open after the game; it is this test's only.
"$source/scripts/wine-run.sh" --end "$prefix"
rm -f "$work/config/VO4Launcher/settings.ini"

exit $((failures > 0))
