#!/usr/bin/env bash
# Every test: installs what is missing, then runs each stage (a preset's
# workflow: configure, build, test; the fuzzers; the release's own tests).
# A stage that fails does not stop the later ones: each runs and reports,
# and the command ends non-zero, naming every stage that failed.
set -uo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh all || exit

failed=()
stage() { # TITLE COMMAND...
  local title=$1 start=$SECONDS
  shift
  echo "== $title"
  if "$@"; then
    echo "== passed in $((SECONDS - start)) s: $title"
  else
    echo "== FAILED (status $?) after $((SECONDS - start)) s: $title"
    failed+=("$title")
  fi
}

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
  echo "== FAILED: release files: no booted Wine prefix from the Windows stage"
  failed+=("Release files (no Wine prefix)")
fi

if [ ${#failed[@]} -gt 0 ]; then
  printf '== %d stage(s) failed:\n' "${#failed[@]}"
  printf '   %s\n' "${failed[@]}"
  exit 1
fi
echo "== every stage passed"
