#!/usr/bin/env bash
# A small drive T: in the tests' Wine prefix, for the installer on a full
# disk: a tmpfs of 1 MiB. Mounting needs root; without it there is no T:,
# and the tests that need it say they were skipped.
#   small-drive.sh up|down PREFIX FOLDER
# With VO4_WINE_SLOT set, in that slot of PREFIX (see scripts/wine-run.sh).
set -uo pipefail
what=$1 base=$2 folder=$3
prefix=$base${VO4_WINE_SLOT:+-$VO4_WINE_SLOT}
case $what in
  up)
    mkdir -p "$folder"
    mountpoint -q "$folder" || mount -t tmpfs -o size=1m,mode=0755 tmpfs "$folder" 2>/dev/null ||
      { echo "no tmpfs mounted (not root?): the full-disk cases are skipped"; exit 0; }
    # The prefix (or the slot) is made by its first program.
    [ -f "$prefix/.booted" ] || "$(dirname "$0")/../../scripts/wine-run.sh" "$base" cmd.exe /c exit 0 >/dev/null 2>&1
    ln -sfn "$folder" "$prefix/dosdevices/t:"
    ;;
  down)
    rm -f "$prefix/dosdevices/t:"
    ! mountpoint -q "$folder" || umount "$folder"
    ;;
  *) echo "usage: $0 up|down PREFIX FOLDER" >&2; exit 2 ;;
esac
