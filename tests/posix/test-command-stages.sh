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
# A stage beside others: it runs while the next one does, and its log comes
# whole when it is waited for, though both wrote at the same time (each
# waits for the other's line, up to a minute).
meet=$(mktemp -d)
trap 'rm -rf "$meet"' EXIT
upto='for _ in $(seq 600); do [ -e "$0/$1" ] && exit 0; sleep 0.1; done; exit 1'
out=$(bash -c '. "$1/scripts/stages.sh"
  stage_beside "aside" sh -c "echo one; touch \"\$0/one\"; sh -c \"\$1\" \"\$0\" ran && echo two; exit 4" "$2" "$3"
  stage "meanwhile" sh -c "sh -c \"\$1\" \"\$0\" one && echo ran && touch \"\$0/ran\"" "$2" "$3"
  stages_wait
  stage "after" true
  stages_end' x "$source_dir" "$meet" "$upto" 2>&1)
check "a stage beside others that failed fails the command" "$?" 1
check "the stage beside others ran with the next, its log whole" \
  "$(echo "$out" | grep -v '^== passed in\|^== FAILED' | sed 's/ after [0-9]* s//')" \
  $'== started, beside what follows: aside\n== meanwhile\nran\n== aside\none\ntwo\n== after\n== 1 stage(s) failed:\n   aside'
check "the stage beside others has its status named" "$(echo "$out" | grep -c 'FAILED (status 4) .*: aside$')" 1
# A stage's processor time is its own, though one beside it ended while it
# ran (work there until its own count, in clock ticks, says 1.5 s; here a
# wait until that one is gone, which costs no processor time however long
# a busy machine makes it: a loop of sleeps did).
busy='ticks=$(getconf CLK_TCK); until (($(cut -d" " -f14 /proc/$$/stat) * 2 >= ticks * 3)); do for _ in {1..10000}; do :; done; done'
out=$(bash -c '. "$1/scripts/stages.sh"
  stage_beside "busy" bash -c "$2"
  stage "idle" timeout 600 tail --pid="${stages_beside_pids[0]}" -f /dev/null
  stages_end' x "$source_dir" "$busy" 2>&1)
check "the one beside ended first" "$(echo "$out" | grep -c '^== passed in .*: idle$')" 1
check "the one beside took its processor time" "$(echo "$out" | grep -c '(processor [1-9][0-9]* s): busy$')" 1
check "the other's processor time is its own" "$(echo "$out" | grep -c '(processor 0 s): idle$')" 1
exit $((failures > 0))
