#!/usr/bin/env bash
# The RPM package: no error from rpmlint, installed into a scratch root
# with rpm itself, the same files as the Debian package, scriptlets that
# refresh the desktop caches only where their tools are, nothing required
# beyond the C library, zenity and xdg-utils only recommended, and nothing
# of it left after rpm -e.
#   rpm-install.sh PACKAGE.rpm PACKAGE.deb RPMLINT_CONFIG
set -euo pipefail
rpm_file=$1 deb_file=$2 config=$3
. "$(dirname "$0")/../check.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
expect "rpmlint reports no error" sh -c "rpmlint -c '$config' '$rpm_file' | tee /dev/stderr | grep -q ' 0 errors'"
root=$work/root
# Where Fedora keeps its database (Debian's rpm keeps one in the home folder).
db=(--define "_dbpath /var/lib/rpm")
rpm "${db[@]}" --root "$root" --initdb
# A scratch root has no C library and no shell to run scriptlets in: those
# are read below instead.
rpm "${db[@]}" --root "$root" -i --nodeps --noscripts "$rpm_file"
check "rpm knows it as installed" "$(rpm "${db[@]}" --root "$root" -q vo4launcher)" "$(rpm -qp "$rpm_file" 2>/dev/null)"
dpkg-deb -x "$deb_file" "$work/deb"
files() { (cd "$1" && find . -type f | LC_ALL=C sort | grep -v -e '^./usr/share/doc/' -e '^./usr/share/licenses/' -e '^./var/'); }
check "the same files as the .deb (notes and licence in RPM's own places)" "$(files "$root")" "$(files "$work/deb")"
check "the program is the .deb's" "$(cmp "$root/usr/bin/vo4launcher" "$work/deb/usr/bin/vo4launcher" && echo same)" same
check "the licence is there" "$(test -s "$root/usr/share/licenses/vo4launcher/LICENSE" && echo yes)" yes
scripts=$(rpm -qp --scripts "$rpm_file" 2>/dev/null)
check "scriptlets refresh the desktop database where it is there" \
  "$(grep -c 'if \[ -x /usr/bin/update-desktop-database \]' <<<"$scripts")" 2
check "scriptlets refresh the icon cache where it is there" \
  "$(grep -c 'if \[ -x /usr/bin/gtk-update-icon-cache \]' <<<"$scripts")" 2
check "nothing required beyond the C library and libyaml" \
  "$(rpm -qpR "$rpm_file" 2>/dev/null | grep -v -e '^libc\.so\.6' -e '^ld-linux' -e '^rtld(' -e '^rpmlib(' -e '^/bin/sh$' \
    -e '^libyaml-0\.so\.2()(64bit)$' || true)" ""
check "libyaml required by its library's name, as the .deb depends on it" \
  "$(rpm -qpR "$rpm_file" 2>/dev/null | grep -c '^libyaml-0\.so\.2()(64bit)$')" 1
check "zenity and xdg-utils only recommended" "$(rpm -qp --recommends "$rpm_file" 2>/dev/null | LC_ALL=C sort | tr '\n' ' ')" "xdg-utils zenity "
# Removed, it leaves no folder of its own behind.
rpm "${db[@]}" --root "$root" -e --nodeps --noscripts vo4launcher
check "rpm -e leaves no folder of ours" \
  "$(cd "$root" && find . -name '*vo4launcher*' | LC_ALL=C sort | tr '\n' ' ')" ""
exit $((failures > 0))
