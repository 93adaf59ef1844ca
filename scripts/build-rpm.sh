#!/usr/bin/env bash
# Makes the RPM package from what a Release build installs, the same bytes
# from any clone: times from SOURCE_DATE_EPOCH, a fixed build host, modes
# fixed.
#   build-rpm.sh BUILD_DIR VERSION OUTPUT.rpm
set -euo pipefail
build=$1 version=$2 out=$3
top=$(cd "$(dirname "$0")/.." && pwd)
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$top" log -1 --format=%ct 2>/dev/null || echo 0)}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stage=$work/stage
DESTDIR=$stage cmake --install "$build" --prefix /usr >/dev/null
# RPM's own places for the licence and the notes.
mkdir -p "$stage/usr/share/licenses/vo4launcher"
cp "$top/LICENSE" "$stage/usr/share/licenses/vo4launcher/LICENSE"
rm -f "$stage/usr/share/doc/vo4launcher/copyright"
find "$stage" -type d -exec chmod 0755 {} +
find "$stage" -type f -exec chmod 0644 {} +
chmod 0755 "$stage/usr/bin/vo4launcher"
find "$stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
rpmbuild -bb --quiet --target x86_64 \
  --define "_topdir $work/rpmbuild" --define "vo4_stage $stage" --define "vo4_version $version" \
  --define "_buildhost reproducible" --define "use_source_date_epoch_as_buildtime 1" \
  --define "clamp_mtime_to_source_date_epoch 1" --define "_binary_payload w9.gzdio" \
  --define "_build_id_links none" \
  "$top/packaging/rpm/vo4launcher.rpmspec" >"$work/rpmbuild.log" 2>&1 || { cat "$work/rpmbuild.log" >&2; exit 1; }
cp "$work/rpmbuild/RPMS/x86_64/vo4launcher-$version-1.x86_64.rpm" "$out"
