#!/usr/bin/env bash
# Installs the Debian packages that a job needs, only those that are missing.
#   install-deps.sh [GROUP...]      default: all
#   posix:   the POSIX build and its tests (what the demo needs)
#   deb:     the POSIX build as it ships, its package and the package's tests
#            (all adds the browsers that two of them click links in)
#   all:     everything the test command builds and tests
#   release: what scripts/release.sh builds with (no test tools, no Wine)
#   sign:    Authenticode signing (osslsigncode)
#   repo:    signed checksums, the APT and RPM repositories (gnupg, apt-utils,
#            createrepo-c)
#   bench:   the POSIX build and the benchmarks' tools
set -euo pipefail

# The prefix managers' YAML and JSON are read with libyaml and nlohmann/json.
build=(cmake make g++ python3 libyaml-dev nlohmann-json3-dev)
# The tests write the managers' files as their own writers do (PyYAML), and
# ask xdg-mime and GIO who opens vo4:// links, as --check does.
# The test bed and the fuzzers build with clang, whose sanitizers' runtimes
# are a package of their own; the packages and the release with gcc.
posix=("${build[@]}" clang libclang-rt-14-dev libgtest-dev python3-yaml xdg-utils libglib2.0-bin)
mingw=(g++-mingw-w64-i686-posix binutils-mingw-w64-i686 nsis)
windows=("${mingw[@]}" googletest wine wine32:i386 wine64 xvfb xauth procps)
package=(dpkg-dev lintian desktop-file-utils xdg-utils libglib2.0-bin man-db rpm rpmlint
  # Links through the desktop portal and Plasma 5's opener, on a private
  # display and session bus.
  xvfb xdotool dbus-daemon xdg-desktop-portal xdg-desktop-portal-gtk kde-cli-tools)
# The package's tests in real browsers, clicked on a virtual display, and
# screenshots of the join page (ImageMagick's import).
browsers=(firefox-esr chromium xdotool xvfb imagemagick)
# The dialogs in the real zenity, on a virtual display.
dialogs=(zenity xdotool xvfb)
# The release's own tests: reproducibility, signatures, the repository; a
# compiler cache for their releases after the first (reprotest's use none).
release_tests=(reprotest diffoscope-minimal faketime disorderfs fuse3 osslsigncode openssl gnupg apt-utils
  python3-yaml createrepo-c dnf ccache cpio)
bench=(libbenchmark-dev hyperfine valgrind)
# The join page's grammar, run beside the launcher's.
grammar=(nodejs)

packages=()
for want in "${@:-all}"; do
  case $want in
    posix) packages+=("${posix[@]}") ;;
    deb) packages+=("${posix[@]}" "${package[@]}") ;;
    all) packages+=("${posix[@]}" "${windows[@]}" "${package[@]}" "${browsers[@]}" "${dialogs[@]}"
      "${release_tests[@]}" "${grammar[@]}") ;;
    release) packages+=("${build[@]}" "${mingw[@]}" dpkg-dev rpm) ;;
    sign) packages+=(osslsigncode) ;;
    repo) packages+=(gnupg apt-utils createrepo-c) ;;
    bench) packages+=("${posix[@]}" "${bench[@]}") ;;
    *) echo "usage: $0 [posix|deb|all|release|sign|repo|bench]..." >&2; exit 2 ;;
  esac
done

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
