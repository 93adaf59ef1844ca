#!/usr/bin/env bash
# The portable archive as a player on any distribution takes it: unpacked
# into a folder with a blank, `sh install.sh` into a fresh home folder whose
# path has a blank, a link through `gio open` and through the desktop portal
# starts the game, and `sh install.sh --uninstall` leaves nothing of ours;
# each twice.
#   archive-install.sh ARCHIVE
set -euo pipefail
archive=$(realpath "$1")
. "$(dirname "$0")/../check.sh"
. "$(dirname "$0")/desktop-session.sh"
work=$(mktemp -d)
trap 'session_stop; rm -rf "$work"' EXIT
mkdir -p "$work/unpacked here" "$work/a home/.config/VO4Launcher"
tar -xzf "$archive" -C "$work/unpacked here"
top=$(echo "$work/unpacked here"/vo4launcher-*)
check "the archive holds what a player needs" "$(cd "$top" && find . -type f | LC_ALL=C sort | tr '\n' ' ')" \
  "./LICENSE ./bin/vo4launcher ./install.sh ./share/applications/vo4launcher.desktop ./share/doc/vo4launcher/changelog.gz ./share/doc/vo4launcher/copyright ./share/icons/hicolor/16x16/apps/vo4launcher.png ./share/icons/hicolor/24x24/apps/vo4launcher.png ./share/icons/hicolor/256x256/apps/vo4launcher.png ./share/icons/hicolor/32x32/apps/vo4launcher.png ./share/icons/hicolor/48x48/apps/vo4launcher.png ./share/man/man1/vo4launcher.1.gz "

home="$work/a home"
# The game: a native program that records what it got in $VO4_STANDIN_RECORD.
game=$work/game
cp "$VO4_STANDIN_GAME" "$game"
printf '[Settings]\n1.23=not-available\n1.24="%s"\n' "$game" >"$home/.config/VO4Launcher/settings.ini"
as_player() { env -i HOME="$home" PATH=/usr/bin:/bin LANG=C.UTF-8 VO4_STANDIN_RECORD="$work/record" "$@"; }
before=$(cd "$home" && find . | LC_ALL=C sort)

for round in 1 2; do
  as_player sh "$top/install.sh" >"$work/install.log" 2>&1
  check "install ($round): the program in ~/.local/bin" "$(test -x "$home/.local/bin/vo4launcher" && echo yes)" yes
  check "install ($round): the desktop file names the program whole" \
    "$(grep '^Exec=' "$home/.local/share/applications/vo4launcher.desktop")" "Exec=\"$home/.local/bin/vo4launcher\" %u"
  check "install ($round): the desktop file is valid" \
    "$(desktop-file-validate "$home/.local/share/applications/vo4launcher.desktop" 2>&1)" ""
  check "install ($round): the player's default for vo4" \
    "$(grep -c '^x-scheme-handler/vo4=vo4launcher.desktop;\{0,1\}$' "$home/.config/mimeapps.list")" 1
  check "install ($round): says that xdg-open outside a known desktop misses a folder with a blank" \
    "$(grep -c 'holds a blank: xdg-mime splits' "$work/install.log")" 1
done
check "install: nothing outside the home folder" \
  "$(grep -v "^$home/" "$home/.local/share/vo4launcher/installed-files" || true)" ""
rm -f "$work/record"
as_player gio open 'vo4://se%20cret@play.example.net:2302/1.24' >/dev/null 2>&1 || true
for _ in $(seq 100); do [ -s "$work/record" ] && break; sleep 0.1; done
check "a link through gio open starts the game" "$(tr '\0' '\n' <"$work/record" 2>/dev/null | tail -n +2)" \
  $'-connect\nplay.example.net:2302\n-password=se cret'
# The portal starts handlers with its own PATH, which lacks ~/.local/bin.
rm -f "$work/record"
session_start "$work/session" as_player
expect "the portal takes the link" portal_open 'vo4://se%20cret@play.example.net:2302/1.24'
# The session's services start on the first call: slow on two busy cores.
for _ in $(seq 300); do [ -s "$work/record" ] && break; sleep 0.1; done
check "a link through the portal starts the game" "$(tr '\0' '\n' <"$work/record" 2>/dev/null | tail -n +2)" \
  $'-connect\nplay.example.net:2302\n-password=se cret'
session_stop

for round in 1 2; do
  as_player sh "$top/install.sh" --uninstall >"$work/uninstall.log" 2>&1
  # What stays is the player's own and what other programs keep: the caches
  # of the desktop's tools and the portal's store, and the folders those sit
  # in. The folders, desktop list and database that the install made go.
  kept=(-e '^./.cache')
  [ -d "$home/.local/share/flatpak" ] && kept+=(-e '^./.local/share/flatpak' -e '^./.local$' -e '^./.local/share$')
  after=$(cd "$home" && find . | LC_ALL=C sort | grep -v "${kept[@]}")
  check "uninstall ($round): nothing of ours left, no folder or list it made" "$after" "$before"
  check "uninstall ($round): no icon of ours left" "$(find "$home/.local/share/icons" -type f 2>/dev/null)" ""
  check "uninstall ($round): the default for vo4 is gone" \
    "$(cat "$home/.config/mimeapps.list" 2>/dev/null | grep -c '^x-scheme-handler/vo4=' || true)" 0
done
# A list the player had before keeps everything else in it.
printf '[Default Applications]\ntext/plain=editor.desktop\n' >"$home/.config/mimeapps.list"
as_player sh "$top/install.sh" >"$work/install.log" 2>&1
as_player sh "$top/install.sh" --uninstall >"$work/uninstall.log" 2>&1
check "uninstall: the player's own mimeapps.list stays, without our line" "$(cat "$home/.config/mimeapps.list")" \
  $'[Default Applications]\ntext/plain=editor.desktop'
check "uninstall: the player's own folders stay" "$(test -d "$home/.config" && echo yes)" yes
exit $((failures > 0))
