#!/usr/bin/env bash
# `cmake --install` straight into a prefix leaves a working handler, with
# nothing to run by hand; into a DESTDIR (a package's staging root) it leaves
# the caches to the package's triggers.
#   install-prefix.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" >/dev/null
DESTDIR="$work/stage" cmake --install "$build" --prefix /usr >/dev/null

failures=0
[ -f "$work/prefix/share/applications/mimeinfo.cache" ] &&
  grep -qx 'x-scheme-handler/vo4=vo4launcher.desktop;' "$work/prefix/share/applications/mimeinfo.cache" ||
  { echo "FAILED: no desktop database after an install into a prefix"; failures=1; }
[ ! -e "$work/stage/usr/share/applications/mimeinfo.cache" ] ||
  { echo "FAILED: a staged install wrote a cache that belongs to the package's triggers"; failures=1; }

mkdir -p "$work/home" "$work/config/VO4Launcher"
cp "$VO4_STANDIN_GAME" "$work/game"
printf '[Settings]\n1.24="%s"\n' "$work/game" >"$work/config/VO4Launcher/settings.ini"
env -i HOME="$work/home" PATH="$work/prefix/bin:/usr/bin:/bin" XDG_DATA_DIRS="$work/prefix/share" \
  XDG_DATA_HOME="$work/home/data" XDG_CONFIG_HOME="$work/config" VO4_STANDIN_RECORD="$work/record" \
  gio open 'vo4://pw@h:1/1.24' || true
for _ in $(seq 100); do [ -e "$work/record" ] && break; sleep 0.05; done
if [ "$(tr '\0' '\n' <"$work/record" 2>/dev/null | tail -n +2)" = $'-connect\nh:1\n-password=pw' ]; then
  echo "ok: gio open starts the game right after the install"
else
  echo "FAILED: gio open did not start the game after the install"
  failures=1
fi
exit $failures
