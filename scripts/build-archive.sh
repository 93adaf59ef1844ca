#!/usr/bin/env bash
# Makes the portable archive from what a Release build installs, the same
# bytes from any clone: the program (the static one the build makes beside
# the package's, in static/), the desktop file, the icons, the manual page,
# the licence and install.sh under vo4launcher-<version>/, file times from
# SOURCE_DATE_EPOCH, owners root, modes fixed, names sorted.
#   build-archive.sh BUILD_DIR VERSION OUTPUT.tar.gz
set -euo pipefail
build=$1 version=$2 out=$3
. "$(dirname "$0")/release-staging.sh"
stage "$work/stage"
root=$work/vo4launcher-$version
mv "$work/stage/usr" "$root"
cp "$build/static/vo4launcher" "$root/bin/vo4launcher"
cp "$top/packaging/linux/install.sh" "$root/install.sh"
cp "$top/LICENSE" "$root/LICENSE"
fix_modes "$root" "$root/bin/vo4launcher" "$root/install.sh"
tar --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner --format=gnu \
  -C "$work" -cf - "vo4launcher-$version" | gzip -9n >"$out"
