#!/usr/bin/env bash
# Builds every release file into dist/, with their SHA256SUMS:
#   VO4Launcher.exe, VO4Launcher-<version>-setup.exe, vo4launcher_<version>_<arch>.deb
# Two runs from clean clones of the same commit, at any paths, give the same
# bytes: file times come from SOURCE_DATE_EPOCH (the last commit's time), and
# no build path or link time goes into any file.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh release
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH

echo "== VO4Launcher.exe and its installer"
cmake --preset win32 >/dev/null
cmake --build --preset win32 --target installer
echo "== The Debian package"
cmake --preset deb >/dev/null
cmake --build --preset deb --target deb

rm -rf dist
mkdir dist
cp build/win32/VO4Launcher.exe build/win32/VO4Launcher-*-setup.exe build/deb/vo4launcher_*.deb dist/
(cd dist && sha256sum -- * >SHA256SUMS)
echo "== dist/"
ls -l dist
cat dist/SHA256SUMS
