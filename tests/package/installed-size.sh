#!/usr/bin/env bash
# The package's Installed-Size is what dpkg's own tool computes for the same
# files, wherever it was built (tmpfs and ext4 report folder sizes apart).
#   installed-size.sh PACKAGE.deb
set -euo pipefail
deb=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir -p debian/vo4launcher/DEBIAN
dpkg-deb -x "$deb" debian/vo4launcher
printf 'Source: vo4launcher\nMaintainer: t <t@example.org>\n\nPackage: vo4launcher\nArchitecture: any\nDescription: t\n t\n' \
  >debian/control
printf 'vo4launcher (0) unstable; urgency=low\n\n  * t\n\n -- t <t@example.org>  Thu, 01 Jan 1970 00:00:00 +0000\n' \
  >debian/changelog
want=$(dpkg-gencontrol -pvo4launcher -Pdebian/vo4launcher -O | sed -n 's/^Installed-Size: //p')
got=$(dpkg-deb -f "$deb" Installed-Size)
echo "Installed-Size: package $got, dpkg-gencontrol $want"
[ "$got" = "$want" ]
