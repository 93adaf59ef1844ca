#!/usr/bin/env bash
# Every test: installs what is missing, then builds and tests each preset.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh all

echo "== POSIX build (sanitizers on)"
cmake --preset linux
cmake --build --preset linux
ctest --preset linux

echo "== Windows program, tested under Wine"
# The prefix's display and wineserver stay up between tests; end them here.
trap 'scripts/wine-run.sh --stop build/win32/wineprefix' EXIT
cmake --preset win32
cmake --build --preset win32
ctest --preset win32

echo "== Footprint of the Windows program"
scripts/check-exe.sh build/win32/VO4Launcher.exe

echo "== Fuzzing, about 30 seconds"
scripts/fuzz.sh 30
