# Sourced by the scripts that make a release file from a Release build
# (build-deb.sh, build-rpm.sh, build-archive.sh), after they set
# `build=$1 version=$2 out=$3`. Gives them $top, SOURCE_DATE_EPOCH (default:
# the last commit's time), a scratch folder $work removed on exit, and:
#   stage ROOT            what `cmake --install` puts under /usr, into ROOT
#   fix_modes ROOT EXE... folders 0755, files 0644, the EXEs 0755, so the
#                         same bytes come from any umask
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$top" log -1 --format=%ct 2>/dev/null || echo 0)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

stage() { DESTDIR=$1 cmake --install "$build" --prefix /usr >/dev/null; }

fix_modes() {
  local root=$1
  shift
  find "$root" -type d -exec chmod 0755 {} +
  find "$root" -type f -exec chmod 0644 {} +
  chmod 0755 "$@"
}
