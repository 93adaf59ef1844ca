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

# The Windows and the Debian stages mostly wait (on Wine, browsers, desktop
# sessions) and leave the cores idle, while the POSIX and the release
# stages keep them busy: each waiting stage runs beside a busy one that
# shares no folder, prefix or display with it. The fuzzing, niced, takes
# what is left, so that what a waiting stage runs gets a core when it
# needs one.
stage_beside "Windows program and installer, tested under Wine" cmake --workflow --preset win32
stage_beside "Fuzzing, about 30 seconds for each target" nice -n 10 scripts/fuzz.sh 30
stage "POSIX build (sanitizers on)" cmake --workflow --preset linux
stages_wait
# They install into the Windows stage's prefix, which the Debian stage does
# not touch.
if [ -e build/win32/wineprefix/.booted ]; then
  stage_beside "Release files: reprotest, signatures, the APT repository, winget" \
    nice -n 10 tests/release/release-tests.sh build/win32/wineprefix
else
  stage "Release files: no booted Wine prefix from the Windows stage" false
fi
stage "Debian package, tested as a desktop takes it" cmake --workflow --preset deb
stages_wait

stages_end
