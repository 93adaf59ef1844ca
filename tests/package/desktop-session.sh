# Sourced by the package tests: a desktop session of their own, a private
# X display and session bus, on which the desktop portal opens links as it
# does for a Snap or Flatpak browser.
#   session_start WORK ENV-COMMAND...  the display and the bus; the bus (and
#                                      so everything it starts: the portal,
#                                      the handler) runs under ENV-COMMAND,
#                                      e.g. `env -i HOME=... PATH=...`
#   in_session COMMAND...              a command that talks to the session
#   portal_open LINK                   OpenURI, as a sandboxed browser calls it
#   portal_choosers                    the chooser windows now shown
#   portal_remember APP                what the portal keeps once the player
#                                      chose APP three times
#   session_stop                       (also on the caller's EXIT trap)
session_start() {
  session_work=$1
  shift
  mkdir -p "$session_work/runtime"
  chmod 700 "$session_work/runtime"
  # Xvfb picks a free display and says which.
  rm -f "$session_work/display"
  mkfifo "$session_work/display"
  Xvfb -displayfd 3 -nolisten tcp -noreset 3>"$session_work/display" >/dev/null 2>&1 &
  session_x=$!
  local n
  read -r -t 30 n <"$session_work/display" || { echo "Xvfb did not start" >&2; return 1; }
  session_display=:$n
  # The bus and all it starts see only what the caller chose, plus the
  # session itself; the portal takes its back end from the desktop's name
  # (and GTK shows no chooser in the C locale).
  session_env=("$@" LANG=C.UTF-8 DISPLAY="$session_display" XDG_RUNTIME_DIR="$session_work/runtime"
    XDG_CURRENT_DESKTOP=GNOME GSETTINGS_SCHEMA_DIR=/usr/share/glib-2.0/schemas)
  session_bus=$("${session_env[@]}" dbus-daemon --session --fork --print-address=1 --print-pid=3 3>"$session_work/bus.pid")
  session_bus_pid=$(cat "$session_work/bus.pid")
}

in_session() { "${session_env[@]}" DBUS_SESSION_BUS_ADDRESS="$session_bus" "$@"; }

portal_open() {
  in_session gdbus call --session --timeout 60 --dest org.freedesktop.portal.Desktop \
    --object-path /org/freedesktop/portal/desktop --method org.freedesktop.portal.OpenURI.OpenURI \
    "" "$1" "{}"
}

portal_choosers() {
  DISPLAY=$session_display xdotool search --name '^Open With' 2>/dev/null | wc -l
}

# The permission store's row for the scheme, as the portal writes it after
# the third choice of the same handler (and as `flatpak permission-set` sets it).
portal_remember() {
  in_session gdbus call --session --dest org.freedesktop.impl.portal.PermissionStore \
    --object-path /org/freedesktop/impl/portal/PermissionStore \
    --method org.freedesktop.impl.portal.PermissionStore.SetPermission \
    desktop-used-apps true x-scheme-handler/vo4 "" "['$1', '3', '3']"
}

session_stop() {
  [ -z "${session_bus_pid:-}" ] || kill "$session_bus_pid" 2>/dev/null || true
  # What the bus started (the portal and its back end) ends with the display.
  [ -z "${session_x:-}" ] || kill "$session_x" 2>/dev/null || true
  session_bus_pid='' session_x=''
}
