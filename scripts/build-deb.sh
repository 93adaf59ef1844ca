#!/usr/bin/env bash
# Makes the Debian package from what a Release build installs, the same bytes
# from any clone: file times from SOURCE_DATE_EPOCH (default: the last
# commit's time), owners root, modes fixed.
#   build-deb.sh BUILD_DIR VERSION OUTPUT.deb
set -euo pipefail
build=$1 version=$2 out=$3
. "$(dirname "$0")/release-staging.sh"
root=$work/source/debian/vo4launcher
stage "$root"

# What the program needs of the C library, as Debian's own tool reads it
# (it finds the package's root by its DEBIAN folder).
mkdir -p "$root/DEBIAN"
printf 'Source: vo4launcher\n\nPackage: vo4launcher\nArchitecture: any\n' >"$work/source/debian/control"
depends=$(cd "$work/source" && dpkg-shlibdeps -O -e"$root/usr/bin/vo4launcher" | sed -n 's/^shlibs:Depends=//p')

fix_modes "$root" "$root/usr/bin/vo4launcher"
# Installed-Size as dpkg-gencontrol counts it, over the same tree (DEBIAN
# still empty): each file or link in whole KiB, rounded up, and 1 for every
# other entry. du would add what the filesystem reports for folders, which
# differs between ext4 and tmpfs.
size=$(cd "$root" && find . \( -type f -o -type l \) -printf '%s\n' -o -printf '1024\n' |
  awk '{ total += int(($1 + 1023) / 1024) } END { print total + 0 }')
sed -e "s/@VERSION@/$version/" -e "s/@ARCH@/$(dpkg --print-architecture)/" -e "s/@SIZE@/$size/" \
  -e "s/@DEPENDS@/$depends/" "$top/packaging/debian/control.in" >"$root/DEBIAN/control"
(cd "$root" && find . -type f ! -path './DEBIAN/*' -printf '%P\0' | LC_ALL=C sort -z | xargs -0 md5sum) \
  >"$root/DEBIAN/md5sums"
chmod 0644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"
find "$root" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
dpkg-deb --root-owner-group -Zxz --build "$root" "$out" >/dev/null
