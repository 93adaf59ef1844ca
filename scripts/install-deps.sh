#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need, only those
# that are missing. Usage: install-deps.sh [posix|all]
set -euo pipefail

want=${1:-all}
posix=(cmake make g++ libgtest-dev libutfcpp-dev)
windows=(g++-mingw-w64-i686-posix binutils-mingw-w64-i686 googletest wine wine32:i386 wine64 xvfb xauth procps)
tools=(clang libclang-rt-14-dev libbenchmark-dev hyperfine)

packages=("${posix[@]}")
if [ "$want" = all ]; then packages+=("${windows[@]}" "${tools[@]}"); fi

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
