#!/usr/bin/env bash
# Runs a Windows program under Wine, in a private prefix with a virtual
# display of its own, so that nothing touches the user's own Wine or desktop.
#   wine-run.sh PREFIX PROGRAM [ARGS...]
#   wine-run.sh --stop PREFIX        ends that prefix's display and wineserver,
#                                    and those of its slots
#   wine-run.sh --end PREFIX         ends that prefix's programs and its
#                                    wineserver, which saves its registry on the
#                                    way out, and keeps its display
# With VO4_WINE_SLOT=NAME set, the program runs in PREFIX-NAME instead: a
# copy of PREFIX made once PREFIX is booted, with a display and a server of
# its own, so that suites that share no state run side by side.
set -euo pipefail

usage() {
  echo "usage: $0 PREFIX PROGRAM [ARGS...]" >&2
  echo "       $0 --stop PREFIX" >&2
  echo "       $0 --end PREFIX" >&2
  exit 2
}
[ $# -ge 1 ] || usage
stop=false end=false
case $1 in
  --stop) stop=true; shift ;;
  --end) stop=true end=true; shift ;;
esac
if $stop; then [ $# -eq 1 ] || usage; else [ $# -ge 2 ] || usage; fi
prefix=$(realpath -m "$1"); shift
base=$prefix
if ! $stop && [ -n "${VO4_WINE_SLOT:-}" ]; then
  case $VO4_WINE_SLOT in
    *[!a-z0-9-]*) echo "VO4_WINE_SLOT: letters, digits and - only" >&2; exit 2 ;;
  esac
  prefix=$base-$VO4_WINE_SLOT
fi
state="$prefix.state"
# The menu builder off: it would copy each shortcut a program makes into the
# user's own menus and desktop.
export WINEPREFIX="$prefix" WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

# Wine's processes of this prefix (its wineserver, its services, its
# programs: each runs wineserver or Wine's preloader), wherever Wine put the
# server's socket: each carries the prefix in its environment. Never a
# script that only has the variable set, such as our caller. Read without a
# process for each of the machine's: one find for the programs, bash for
# the rest (a busy machine's thousand made a stop take minutes).
prefix_processes() { # [wineserver]
  local pid exe vars var theirs
  while read -r pid exe; do
    case ${exe##*/} in
      wineserver | wineserver64) ;;
      wine-preloader | wine64-preloader | wine | wine64) [ -z "${1:-}" ] || continue ;;
      *) continue ;;
    esac
    mapfile -d '' vars 2>/dev/null <"$pid/environ" || continue
    theirs=
    for var in "${vars[@]}"; do
      [[ $var == WINEPREFIX=* ]] && theirs=${var#WINEPREFIX=}
    done
    [ -n "$theirs" ] || continue
    # The same folder, however it is written: the file system's identity.
    if [ "$theirs" = "$prefix" ] || [ "$theirs" -ef "$prefix" ]; then
      echo "${pid#/proc/}"
    fi
  done < <(find /proc/[0-9]*/exe -maxdepth 0 -lname '*/wine*' -printf '%h %l\n' 2>/dev/null)
  return 0
}
server_running() { [ -n "$(prefix_processes wineserver)" ]; }

if $stop; then
  [ -d "$prefix" ] && wineserver -k >/dev/null 2>&1 || true
  # A server that wineserver -k did not find or did not end (its socket where
  # Wine looked before /run/user/<uid> appeared, or the other way round; or
  # it took the request to shut down and stayed) ends all the same: on
  # SIGTERM it saves the registry and exits, which a busy machine may take
  # seconds to get to. Only what is left after a minute is killed outright.
  for _ in $(seq 600); do
    pids=$(prefix_processes)
    [ -n "$pids" ] || break
    # shellcheck disable=SC2086
    kill $pids 2>/dev/null || true
    sleep 0.1
  done
  # shellcheck disable=SC2086
  [ -z "$(prefix_processes)" ] || kill -9 $(prefix_processes) 2>/dev/null || true
  $end && exit 0
  if [ -f "$state/xvfb.pid" ]; then kill "$(cat "$state/xvfb.pid")" 2>/dev/null || true; fi
  rm -f "$state/xvfb.pid" "$state/display" "$state/session"
  # Its slots, each a prefix of its own.
  if [ -z "${VO4_STOPPING_SLOT:-}" ]; then
    for slot in "$prefix"-*.state; do
      [ -d "$slot" ] || continue
      VO4_STOPPING_SLOT=1 "$0" --stop "${slot%.state}"
    done
  fi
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
  xvfb=$!
  echo $xvfb >"$state/xvfb.pid"
  # Until it says its display or ends: a busy machine may take long.
  while [ ! -s "$state/display.ready" ] && kill -0 $xvfb 2>/dev/null; do sleep 0.05; done
  [ -s "$state/display.ready" ] || { echo "Xvfb did not start" >&2; exit 1; }
  echo ":$(tr -d '[:space:]' <"$state/display.ready")" >"$state/display"
fi
export DISPLAY
DISPLAY=$(cat "$state/display")

# A slot is a copy of its booted prefix: booted first, under that prefix's
# own lock, then copied whole from the copy its boot left (no server of the
# base writes there, as its own may be saving the registry meanwhile).
if [ "$prefix" != "$base" ] && [ ! -f "$prefix/.booted" ]; then
  VO4_WINE_SLOT= "$0" "$base" cmd.exe /c exit 0 >/dev/null 2>&1
  exec 8>"$base.state/lock"
  flock 8
  rm -rf "$prefix.copy"
  if [ -f "$base.seed/.booted" ]; then cp -a "$base.seed" "$prefix.copy"; else cp -a "$base" "$prefix.copy"; fi
  exec 8>&-
  # What a test made in the slot before (a drive it mounted) stays.
  mkdir -p "$prefix"
  cp -a "$prefix.copy/." "$prefix/"
  rm -rf "$prefix.copy"
fi

# One persistent server and its services per session, started here rather
# than by the first program, which would hand them its output. A prefix is
# booted by a server of its own that ends with the boot, so that its
# registry is on the disk before anything copies it.
if [ ! -f "$state/session" ] || ! server_running; then
  if [ ! -f "$prefix/.booted" ]; then
    detached -w wineboot -i
    detached -w wineserver -w || true
    touch "$prefix/.booted"
    # Its slots' source, taken while no server of it runs.
    if [ "$prefix" = "$base" ]; then
      rm -rf "$prefix.seed"
      cp -a "$prefix" "$prefix.seed"
    fi
  fi
  detached -w wineserver -p || true
  detached -w wine cmd.exe /c exit
  touch "$state/session"
fi
exec 9>&-

exec wine "$@"
