#!/usr/bin/env bash
# Makes the RPM package from what a Release build installs, the same bytes
# from any clone: times from SOURCE_DATE_EPOCH, a fixed build host, modes
# fixed.
#   build-rpm.sh BUILD_DIR VERSION OUTPUT.rpm
set -euo pipefail
build=$1 version=$2 out=$3
. "$(dirname "$0")/release-staging.sh"
root=$work/stage
stage "$root"
# RPM's own places for the licence and the notes.
mkdir -p "$root/usr/share/licenses/vo4launcher"
cp "$top/LICENSE" "$root/usr/share/licenses/vo4launcher/LICENSE"
rm -f "$root/usr/share/doc/vo4launcher/copyright"
fix_modes "$root" "$root/usr/bin/vo4launcher"
find "$root" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
# rpmbuild's own tree never where a blank is (TMPDIR may hold one): the
# globs of the package's file list do not take a build root with one.
rpmtop=$work/rpmbuild
if [[ $rpmtop == *[[:space:]]* ]]; then
  rpmtop=$(TMPDIR=/tmp mktemp -d)
  trap 'rm -rf "$work" "$rpmtop"' EXIT
fi
rpmbuild -bb --quiet --target x86_64 \
  --define "_topdir $rpmtop" --define "vo4_stage $root" --define "vo4_version $version" \
  --define "_buildhost reproducible" --define "use_source_date_epoch_as_buildtime 1" \
  --define "clamp_mtime_to_source_date_epoch 1" --define "_binary_payload w9.gzdio" \
  --define "_build_id_links none" \
  "$top/packaging/rpm/vo4launcher.rpmspec" >"$work/rpmbuild.log" 2>&1 || { cat "$work/rpmbuild.log" >&2; exit 1; }
cp "$rpmtop/RPMS/x86_64/vo4launcher-$version-1.x86_64.rpm" "$out"
