#!/usr/bin/env bash
# The release page's address is one setting (VO4_RELEASE_PAGE): the manual
# page in the package and the join page carry the build's, the README names
# it, and a build with another address has that one everywhere instead.
#   release-page.sh SOURCE_DIR BUILD_DIR PACKAGE.deb ADDRESS
set -uo pipefail
source_dir=$(realpath "$1") build=$(realpath "$2") deb=$(realpath "$3") page=$4
. "$source_dir/tests/check.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Every file that names the address, as a build left it: ADDRESS once at
# least in each, the other address nowhere, and nothing left to fill in.
names_only() { # ADDRESS OTHER MANUAL_PAGE.gz JOIN_PAGE
  local file text
  for file in "$3" "$4"; do
    case $file in *.gz) text=$(zcat "$file") ;; *) text=$(cat "$file") ;; esac
    [[ $text == *"$1"* ]] || { echo "$file does not name $1"; return 1; }
    [[ $text != *"$2"* ]] || { echo "$file still names $2"; return 1; }
    [[ $text != *@VO4_RELEASE_PAGE@* ]] || { echo "$file holds the setting unfilled"; return 1; }
  done
  grep -qF "href=\"$1\"" "$4" || { echo "$4 does not link to $1"; return 1; }
}

other=https://elsewhere.vo4launcher.invalid/all-releases/
dpkg-deb -x "$deb" "$work/package"
expect "the package's manual page and the join page name this build's release page ($page)" \
  names_only "$page" "$other" "$work/package/usr/share/man/man1/vo4launcher.1.gz" "$build/generated/join.html"
expect "the README names the same release page" grep -qF "<$page>" "$source_dir/README.md"

# Another address, set where the release sets it: only the files that carry
# it are made.
if cmake -S "$source_dir" -B "$work/build" -DBUILD_TESTING=OFF -DVO4_PACKAGE=OFF "-DVO4_RELEASE_PAGE=$other" \
  >"$work/configure.log" 2>&1 && cmake --build "$work/build" --target vo4_desktop_files >"$work/build.log" 2>&1; then
  expect "with VO4_RELEASE_PAGE changed, the manual page and the join page name the new address only" \
    names_only "$other" "$page" "$work/build/generated/vo4launcher.1.gz" "$work/build/generated/join.html"
else
  fail "a build with VO4_RELEASE_PAGE changed"
  tail -20 "$work/configure.log" "$work/build.log"
fi
exit $((failures > 0))
