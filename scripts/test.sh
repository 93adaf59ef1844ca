#!/usr/bin/env bash
# Every test: installs what is missing, then builds and tests each preset.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh all

echo "== POSIX build (sanitizers on)"
cmake --preset linux
cmake --build --preset linux
ctest --preset linux
