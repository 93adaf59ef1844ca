#!/usr/bin/env bash
# Clones the current commit twice, into folders of different names and
# depths, runs the release command in each and compares their SHA256SUMS.
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
git clone -q . "$work/one"
git clone -q . "$work/second/clone at another path"
for clone in "$work/one" "$work/second/clone at another path"; do
  (cd "$clone" && scripts/release.sh >"$work/release.log" 2>&1) || { tail -30 "$work/release.log"; exit 1; }
done
cat "$work/one/dist/SHA256SUMS"
if cmp -s "$work/one/dist/SHA256SUMS" "$work/second/clone at another path/dist/SHA256SUMS"; then
  echo "reproducible: both clones gave the same files"
else
  echo "NOT reproducible:"
  diff "$work/one/dist/SHA256SUMS" "$work/second/clone at another path/dist/SHA256SUMS" || true
  exit 1
fi
