#!/usr/bin/env bash
# Runs a Windows program under Wine, in a private prefix with a virtual
# display of its own, so that nothing touches the user's own Wine or desktop.
#   wine-run.sh PREFIX PROGRAM [ARGS...]
#   wine-run.sh --stop PREFIX        ends that prefix's display and wineserver
set -euo pipefail

usage() {
  echo "usage: $0 PREFIX PROGRAM [ARGS...]" >&2
  echo "       $0 --stop PREFIX" >&2
  exit 2
}
[ $# -ge 1 ] || usage
stop=false
if [ "$1" = --stop ]; then stop=true; shift; fi
if $stop; then [ $# -eq 1 ] || usage; else [ $# -ge 2 ] || usage; fi
prefix=$(realpath -m "$1"); shift
state="$prefix.state"
export WINEPREFIX="$prefix" WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

if $stop; then
  [ -d "$prefix" ] && wineserver -k >/dev/null 2>&1 || true
  if [ -f "$state/xvfb.pid" ]; then kill "$(cat "$state/xvfb.pid")" 2>/dev/null || true; fi
  rm -f "$state/xvfb.pid" "$state/display" "$state/session"
  exit 0
fi

# Runs a command with nothing of ours open, in a session of its own, as
# `setsid` does with the options given first (-f: leave it running, -w: wait
# for it). A test runner waits for every copy of its output pipe to close, so
# helpers that outlive this script must not hold one.
close_inherited() {
  local fd
  for fd in /proc/$BASHPID/fd/*; do
    fd=${fd##*/}
    [ "$fd" -gt 2 ] && eval "exec $fd>&-"
  done
}
detached() {
  (
    close_inherited
    exec setsid "$@" </dev/null >/dev/null 2>&1
  )
}

mkdir -p "$state"
exec 9>"$state/lock"
flock 9

if ! { [ -f "$state/xvfb.pid" ] && kill -0 "$(cat "$state/xvfb.pid")" 2>/dev/null; }; then
  # Xvfb picks a free display itself and writes its number once it is
  # ready; its pid is the one started here (setsid does not fork when, as
  # here, its caller leads no process group), so --stop ends only ours.
  rm -f "$state/display.ready"
  (
    close_inherited
    exec setsid Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp \
      3>"$state/display.ready" </dev/null >/dev/null 2>&1
  ) &
  echo $! >"$state/xvfb.pid"
  for _ in $(seq 200); do [ -s "$state/display.ready" ] && break; sleep 0.05; done
  [ -s "$state/display.ready" ] || { echo "Xvfb did not start" >&2; exit 1; }
  echo ":$(tr -d '[:space:]' <"$state/display.ready")" >"$state/display"
fi
export DISPLAY
DISPLAY=$(cat "$state/display")

# Whether this prefix's wineserver runs: it carries the prefix in its
# environment.
server_running() {
  local pid
  for pid in $(pgrep -f wineserver); do
    tr '\0' '\n' 2>/dev/null <"/proc/$pid/environ" | grep -qxF "WINEPREFIX=$prefix" && return 0
  done
  return 1
}

# One persistent server and its services per session, started here rather
# than by the first program, which would hand them its output.
if [ ! -f "$state/session" ] || ! server_running; then
  detached -w wineserver -p || true
  if [ ! -f "$prefix/.booted" ]; then
    detached -w wineboot -i
    touch "$prefix/.booted"
  fi
  detached -w wine cmd.exe /c exit
  touch "$state/session"
fi
exec 9>&-

exec wine "$@"
