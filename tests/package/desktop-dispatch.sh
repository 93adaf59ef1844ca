#!/usr/bin/env bash
# The package as a desktop uses it, without installing anything on this
# machine: unpacked into a temporary root, its desktop database built, the
# XDG folders pointed there, then links opened the way browsers open them
# (xdg-open, gio open). A stand-in game records what it was given.
#   desktop-dispatch.sh PACKAGE.deb
set -euo pipefail
deb=$1
work=$(mktemp -d)
. "$(dirname "$0")/desktop-session.sh"
trap 'session_stop; rm -rf "$work"' EXIT
root=$work/root
dpkg-deb -x "$deb" "$root"
update-desktop-database "$root/usr/share/applications"

mkdir -p "$work/home" "$work/data/applications" "$work/config/VO4Launcher" "$work/xdg-config"
# The game: a native program that records what it got in $VO4_STANDIN_RECORD.
cp "$VO4_STANDIN_GAME" "$work/game"
printf '[Settings]\n1.23=not-available\n1.24="%s"\n' "$work/game" >"$work/config/VO4Launcher/settings.ini"

# Only the unpacked package's files count, never this machine's own.
desktop_env() {
  env -i HOME="$work/home" PATH="$root/usr/bin:/usr/bin:/bin" \
    XDG_DATA_HOME="$work/data" XDG_DATA_DIRS="$root/usr/share" \
    XDG_CONFIG_HOME="$work/config" XDG_CONFIG_DIRS="$work/xdg-config" \
    VO4_STANDIN_RECORD="$work/record" "$@"
}

. "$(dirname "$0")/../check.sh"

check "xdg-mime names the package's desktop file" \
  "$(desktop_env xdg-mime query default x-scheme-handler/vo4)" "vo4launcher.desktop"

# What the game received after its name, one argument a line; empty after WAIT seconds
# (30: a desktop session starting on two busy cores is slow) without it.
record() {
  local wait=${1:-30}
  for _ in $(seq $((wait * 20))); do [ -e "$work/record" ] && break; sleep 0.05; done
  # After the game's own name.
  [ -e "$work/record" ] && tr '\0' '\n' <"$work/record" | tail -n +2
  rm -f "$work/record"
}

links=(
  'vo4://secret@play.example.net:2302/1.24'
  # Nothing on the way may hand a link to a shell.
  "vo4://p\$(touch $work/pwned);\`id\`&x@play.example.net/1.24"
)
expected=(
  $'-connect\nplay.example.net:2302\n-password=secret'
  $'-connect\nplay.example.net:10052\n-password=p$(touch '"$work"$'/pwned);`id`&x'
)
for i in "${!links[@]}"; do
  link=${links[$i]}
  # GNOME's own opener, gio.
  desktop_env XDG_CURRENT_DESKTOP=GNOME xdg-open "$link" >/dev/null 2>&1 || true
  check "xdg-open on GNOME: $link" "$(record)" "${expected[$i]}"
  # What a bare window manager can use, and what Chromium calls on GNOME.
  desktop_env gio open "$link" >/dev/null 2>&1 || true
  check "gio open: $link" "$(record)" "${expected[$i]}"
done
# What each desktop's xdg-open does with a vo4:// link, as Chromium hands
# it over. Debian 12's xdg-open dispatches a URL only on the desktops whose
# own opener (or gio, its fallback) it calls; elsewhere its test for a URL
# rejects a scheme with a digit and it looks for a file named "vo4://...".
# A change here means the README's list of desktops is out of date.
link='vo4://secret@play.example.net:2302/1.24'
for desktop in GNOME X-Cinnamon MATE XFCE; do
  desktop_env XDG_CURRENT_DESKTOP=$desktop xdg-open "$link" >/dev/null 2>&1 || true
  check "xdg-open on $desktop starts the game" "$(record)" "${expected[0]}"
done
for desktop in LXDE LXQt X-Generic ENLIGHTENMENT Deepin ''; do
  said=$(desktop_env XDG_CURRENT_DESKTOP=$desktop xdg-open "$link" 2>&1 >/dev/null || true)
  check "xdg-open on ${desktop:-a session without a desktop} takes the link for a file" \
    "$said" "xdg-open: file '$link' does not exist"
  [ ! -e "$work/record" ] || { echo "FAILED: started on ${desktop:-no desktop}"; failures=$((failures + 1)); rm -f "$work/record"; }
done

# A Snap or Flatpak browser hands the link to the desktop portal
# (OpenURI), which starts the one desktop file that claims the scheme
# without asking. The links as browsers encode them.
# The check, asked in the same session, says what the portal just did.
portal_verdict() {
  in_session vo4launcher --json | python3 -c 'import json, sys
links = json.load(sys.stdin)["links"]
print(links["portal"], links["portalStore"], "reach" if links["reachUs"] else "no")'
}
session_start "$work/session" desktop_env XDG_DATA_DIRS="$root/usr/share:/usr/share" XDG_CONFIG_DIRS=/etc/xdg
portal_links=(
  'vo4://se%20cret@play.example.net:2302/1.24'
  "vo4://p%24(touch%20${work//\//%2F}%2Fpwned)%3B%60id%60%26x@play.example.net/1.24"
)
portal_expected=(
  $'-connect\nplay.example.net:2302\n-password=se cret'
  "${expected[1]}"
)
for i in "${!portal_links[@]}"; do
  expect "the portal takes ${portal_links[$i]}" portal_open "${portal_links[$i]}"
  check "the portal starts the game: ${portal_links[$i]}" "$(record)" "${portal_expected[$i]}"
done
check "with one claimant the check says the portal starts ours" "$(portal_verdict)" "opens asked reach"
session_stop

# A second desktop file that claims vo4 (as Wine writes one when a Windows
# installer registers the scheme in a prefix) makes the portal ask, even
# with ours the player's default; once the player has chosen ours three
# times it asks no more.
cat >"$work/data/applications/wine-protocol-vo4.desktop" <<DESKTOP
[Desktop Entry]
Type=Application
Name=vo4 (Wine)
Exec=$work/game wine %u
NoDisplay=true
MimeType=x-scheme-handler/vo4;
DESKTOP
update-desktop-database "$work/data/applications"
desktop_env xdg-mime default vo4launcher.desktop x-scheme-handler/vo4
session_start "$work/session" desktop_env XDG_DATA_DIRS="$root/usr/share:/usr/share" XDG_CONFIG_DIRS=/etc/xdg
link=${portal_links[0]}
portal_open "$link" >/dev/null 2>&1 || true
for _ in $(seq 300); do [ "$(portal_choosers)" -gt 0 ] && break; sleep 0.1; done
check "with two claimants the portal shows its chooser" "$(portal_choosers)" 1
# The chooser is the portal's answer; nothing comes after it by itself.
check "with two claimants the portal starts nothing by itself" "$(record 3)" ""
check "with two claimants the check says the portal asks" "$(portal_verdict)" "asks asked no"
expect "the portal keeps the player's choice" portal_remember vo4launcher
portal_open "$link" >/dev/null 2>&1 || true
check "once chosen three times, the portal starts the game" "$(record)" "${portal_expected[0]}"
check "once chosen three times, the check says links reach it" "$(portal_verdict)" "asks asked reach"
session_stop
rm "$work/data/applications/wine-protocol-vo4.desktop"
update-desktop-database "$work/data/applications"

# Plasma 5: xdg-open hands the link to kde-open5, whose KIO gives the host
# in lower case and the password decoded.
session_start "$work/session" desktop_env XDG_DATA_DIRS="$root/usr/share:/usr/share" XDG_CONFIG_DIRS=/etc/xdg
for i in "${!portal_links[@]}"; do
  in_session XDG_CURRENT_DESKTOP=KDE KDE_SESSION_VERSION=5 KDE_FULL_SESSION=true \
    XDG_CACHE_HOME="$work/cache" xdg-open "${portal_links[$i]}" >/dev/null 2>&1 || true
  check "xdg-open on Plasma 5 starts the game: ${portal_links[$i]}" "$(record)" "${portal_expected[$i]}"
done
in_session XDG_CURRENT_DESKTOP=KDE KDE_SESSION_VERSION=5 KDE_FULL_SESSION=true \
  XDG_CACHE_HOME="$work/cache" xdg-open 'vo4://secret@Play.Example.NET:2302/1.24' >/dev/null 2>&1 || true
check "xdg-open on Plasma 5 gives the host in lower case" "$(record)" "${expected[0]}"
# Debian 12's xdg-open (1.1.3) knows no Plasma 6: it opens nothing and
# says all went well. A change here means the README is out of date.
said=$(in_session XDG_CURRENT_DESKTOP=KDE KDE_SESSION_VERSION=6 KDE_FULL_SESSION=true \
  XDG_CACHE_HOME="$work/cache" xdg-open "$link" 2>&1; echo "exit $?")
check "xdg-open on Plasma 6 loses the link without a word" "$said$(record 3)" "exit 0"
session_stop

[ ! -e "$work/pwned" ] || { echo "FAILED: a shell ran a link's text"; failures=$((failures + 1)); }
exit $((failures > 0))
