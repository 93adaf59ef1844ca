#!/usr/bin/env bash
# The launcher's message boxes in the real zenity on a virtual display: each
# kind appears as a window with its title, the launcher waits while it is
# open, and Return closes it. Then the same with a zenity that refuses the
# icon option as 3.90 to 3.92 do: the dialog still shows.
#   real-dialogs.sh LAUNCHER SOURCE_DIR
set -euo pipefail
launcher=$1 source=$2
. "$source/tests/check.sh"
work=$(mktemp -d)
xvfb=
trap '[ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
# A display of our own; its number arrives once it is ready.
setsid Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" </dev/null >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 200); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(tr -d '[:space:]' <"$work/display")"
mkdir -p "$work/config/VO4Launcher" "$work/home" "$work/bin" "$work/game folder"
printf '[Settings]\n1.23=not-available\n1.24="%s"\n' "$work/game folder" >"$work/config/VO4Launcher/settings.ini"

# Runs the launcher with ARGS, waits for a window named TITLE, and closes it
# with Return; prints "shown", then the launcher's exit status.
dialog() { # PATH TITLE ARGS...
  local path=$1 title=$2 window=
  shift 2
  env -i HOME="$work/home" PATH="$path" DISPLAY="$DISPLAY" XDG_CONFIG_HOME="$work/config" \
    "$launcher" "$@" >/dev/null 2>&1 &
  local pid=$!
  # Generous: a first GTK start on two busy cores takes seconds.
  for _ in $(seq 600); do
    window=$(xdotool search --name "^$title\$" 2>/dev/null | head -1) && [ -n "$window" ] && break
    sleep 0.1
  done
  if [ -n "$window" ] && kill -0 $pid 2>/dev/null; then
    echo shown
    # No window manager here: give it the focus, then press Return for real.
    for _ in $(seq 50); do
      xdotool windowfocus --sync "$window" 2>/dev/null && xdotool key Return 2>/dev/null
      kill -0 $pid 2>/dev/null || break
      sleep 0.2
    done
  fi
  wait $pid && echo 0 || echo $?
}

for zenity in real refusing; do
  path=/usr/bin:/bin
  if [ $zenity = refusing ]; then
    # Refuses --icon-name as zenity 3.92 does, and is the real one otherwise.
    cat >"$work/bin/zenity" <<'SCRIPT'
#!/bin/sh
for a in "$@"; do case $a in --icon-name*)
  echo 'This option is not available. Please see --help for all possible usages.' >&2; exit 255;; esac; done
exec /usr/bin/zenity "$@"
SCRIPT
    chmod +x "$work/bin/zenity"
    path=$work/bin:$path
  fi
  check "$zenity zenity: the information box" "$(dialog "$path" 'VO4 Launcher - Error')" $'shown\n0'
  # A game that is a folder: the plain box, without an icon.
  check "$zenity zenity: the plain box" "$(dialog "$path" VO4Launcher 'vo4://h/1.24')" $'shown\n0'
  check "$zenity zenity: the unhandled report" "$(dialog "$path" VO4Launcher 'vo4://h')" $'shown\n1'
done
exit $((failures > 0))
