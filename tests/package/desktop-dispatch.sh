#!/usr/bin/env bash
# The package as a desktop uses it, without installing anything on this
# machine: unpacked into a temporary root, its desktop database built, the
# XDG folders pointed there, then links opened the way browsers open them
# (xdg-open, gio open). A stand-in game records what it was given.
#   desktop-dispatch.sh PACKAGE.deb
set -euo pipefail
deb=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/root
dpkg-deb -x "$deb" "$root"
update-desktop-database "$root/usr/share/applications"

mkdir -p "$work/home" "$work/data" "$work/config/VO4Launcher" "$work/xdg-config"
cat >"$work/game" <<'SH'
#!/bin/sh
printf '%s\0' "$@" >"$VO4_STANDIN_RECORD.part" && mv "$VO4_STANDIN_RECORD.part" "$VO4_STANDIN_RECORD"
SH
chmod 755 "$work/game"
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

# What the game received, one argument a line; empty after a few seconds
# without it.
record() {
  for _ in $(seq 100); do [ -e "$work/record" ] && break; sleep 0.05; done
  [ -e "$work/record" ] && tr '\0' '\n' <"$work/record"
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

[ ! -e "$work/pwned" ] || { echo "FAILED: a shell ran a link's text"; failures=$((failures + 1)); }
exit $((failures > 0))
