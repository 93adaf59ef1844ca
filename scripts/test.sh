#!/usr/bin/env bash
# Every test: installs what is missing, then runs each preset's workflow
# (configure, build, test).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh all

echo "== POSIX build (sanitizers on)"
cmake --workflow --preset linux

echo "== Windows program and installer, tested under Wine"
# The prefix's display and wineserver stay up between tests; end them here.
trap 'scripts/wine-run.sh --stop build/win32/wineprefix' EXIT
cmake --workflow --preset win32

echo "== Debian package, tested as a desktop takes it"
cmake --workflow --preset deb

echo "== Fuzzing, about 30 seconds for each target"
scripts/fuzz.sh 30

echo "== Release files: reprotest, signatures, the APT repository, winget"
tests/release/release-tests.sh build/win32/wineprefix
