#!/usr/bin/env bash
# Installs the Debian packages that a job needs, only those that are missing.
#   install-deps.sh [posix|deb|all|release|bench]
#   posix:   the POSIX build and its tests (what the demo needs)
#   deb:     the POSIX build as it ships, its package and the package's tests
#            (all adds the browsers that two of them click links in)
#   all:     everything the test command builds and tests (the default)
#   release: what scripts/release.sh needs
#   bench:   the POSIX build and the benchmarks' tools
set -euo pipefail

want=${1:-all}
posix=(cmake make g++ libgtest-dev python3)
windows=(g++-mingw-w64-i686-posix binutils-mingw-w64-i686 googletest wine wine32:i386 wine64 xvfb xauth procps nsis)
fuzz=(clang libclang-rt-14-dev)
package=(dpkg-dev lintian desktop-file-utils xdg-utils libglib2.0-bin man-db)
# The package's tests in real browsers, clicked on a virtual display.
browsers=(firefox-esr chromium xdotool xvfb)
bench=(libbenchmark-dev hyperfine)

case $want in
  posix) packages=("${posix[@]}") ;;
  deb) packages=("${posix[@]}" "${package[@]}") ;;
  all) packages=("${posix[@]}" "${windows[@]}" "${fuzz[@]}" "${package[@]}" "${browsers[@]}") ;;
  release) packages=("${posix[@]}" "${windows[@]}" "${package[@]}") ;;
  bench) packages=("${posix[@]}" "${bench[@]}") ;;
  *) echo "usage: $0 [posix|deb|all|release|bench]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing: ${missing[*]}"
if printf '%s\n' "${missing[@]}" | grep -q ':i386$' && ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${sudo[@]}" dpkg --add-architecture i386
fi
"${sudo[@]}" apt-get update -q
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
