#!/usr/bin/env bash
# Runs a Windows program under Wine, in a private prefix with a virtual
# display of its own, so that nothing touches the user's own Wine or desktop.
#   wine-run.sh PREFIX PROGRAM [ARGS...]
#   wine-run.sh --stop PREFIX        ends that prefix's display and wineserver
set -euo pipefail

stop=false
if [ "$1" = --stop ]; then stop=true; shift; fi
prefix=$(realpath -m "$1"); shift
state="$prefix.state"
export WINEPREFIX="$prefix" WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

if $stop; then
  [ -d "$prefix" ] && wineserver -k >/dev/null 2>&1 || true
  if [ -f "$state/xvfb.pid" ]; then kill "$(cat "$state/xvfb.pid")" 2>/dev/null || true; fi
  rm -f "$state/xvfb.pid" "$state/display"
  exit 0
fi

mkdir -p "$state"
exec 9>"$state/lock"
flock 9

# The helpers below outlive this script: their output goes nowhere, as
# whoever reads ours would otherwise wait for them too.
if ! { [ -f "$state/xvfb.pid" ] && kill -0 "$(cat "$state/xvfb.pid")" 2>/dev/null; }; then
  for n in $(seq 91 190); do [ -e "/tmp/.X$n-lock" ] || break; done
  setsid Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp </dev/null >/dev/null 2>&1 9>&- &
  echo $! >"$state/xvfb.pid"
  echo ":$n" >"$state/display"
  for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.05; done
fi
export DISPLAY
DISPLAY=$(cat "$state/display")

# A persistent server keeps each run fast; a second one just exits.
setsid wineserver -p </dev/null >/dev/null 2>&1 9>&- || true
if [ ! -f "$prefix/.booted" ]; then
  wineboot -i </dev/null >/dev/null 2>&1 9>&-
  touch "$prefix/.booted"
fi
exec 9>&-

exec wine "$@"
