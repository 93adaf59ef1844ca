#!/usr/bin/env bash
# Every test: installs what is missing, then runs each stage (a preset's
# workflow: configure, build, test; the fuzzers; the release's own tests).
# A stage that fails does not stop the later ones: each runs and reports,
# and the command ends non-zero, naming every stage that failed.
set -uo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh all || exit

. scripts/stages.sh

# The prefix's display and wineserver stay up between tests; end them here.
trap 'scripts/wine-run.sh --stop build/win32/wineprefix' EXIT

stage "POSIX build (sanitizers on)" cmake --workflow --preset linux
stage "Windows program and installer, tested under Wine" cmake --workflow --preset win32
stage "Debian package, tested as a desktop takes it" cmake --workflow --preset deb
stage "Fuzzing, about 30 seconds for each target" scripts/fuzz.sh 30
# They install into the Windows stage's prefix.
if [ -e build/win32/wineprefix/.booted ]; then
  stage "Release files: reprotest, signatures, the APT repository, winget" \
    tests/release/release-tests.sh build/win32/wineprefix
else
  stage "Release files: no booted Wine prefix from the Windows stage" false
fi

stages_end
