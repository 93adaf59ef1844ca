#!/usr/bin/env bash
# The test command's stages, as scripts/test.sh runs them: a stage that
# fails lets the later ones run, each says how it ended, and the end names
# every failed one and fails the command.
#   test-command-stages.sh SOURCE_DIR
set -uo pipefail
source_dir=$1
. "$source_dir/tests/check.sh"
out=$(bash -c '. "$1/scripts/stages.sh"
  stage "first" false
  stage "second" sh -c "echo ran; exit 0"
  stage "third" sh -c "exit 3"
  stages_end' x "$source_dir" 2>&1)
status=$?
check "the command fails when a stage failed" "$status" 1
check "every stage ran and said how it ended" "$(echo "$out" | grep -v '^== passed in\|^== FAILED' | sed 's/ after [0-9]* s//')" \
  $'== first\n== second\nran\n== third\n== 2 stage(s) failed:\n   first\n   third'
check "a failed stage's status is named" "$(echo "$out" | grep -c 'FAILED (status 3)')" 1
out=$(bash -c '. "$1/scripts/stages.sh"; stage "only" true; stages_end' x "$source_dir" 2>&1)
check "all passed: status 0" "$?" 0
check "all passed: said so" "$(echo "$out" | tail -1)" "== every stage passed"
exit $((failures > 0))
