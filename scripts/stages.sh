# The test command's stages, sourced by scripts/test.sh: each runs even when
# an earlier one failed; the last call says which failed and gives the
# command's status.
#   stage TITLE COMMAND...     runs one, prints its time: the wall clock's,
#                              and the processor time (user and system) of
#                              what it ran, which says what it takes on
#                              fewer cores
#   stage_beside TITLE COMMAND...
#                              runs one as stage does, in the background,
#                              beside the stages that follow; its log is kept
#                              and shown whole when it is waited for
#   stages_wait                waits for those, shows each one's log and
#                              counts its failure as stage does
#   stages_end                 waits for any still running, names every stage
#                              that failed; status 1 if any
stages_failed=()
stages_times=$(mktemp)
stages_beside_pids=()
stages_beside_logs=()
stages_beside_titles=()
# The command runs in a subshell, whose count of its children's processor
# time starts at nothing and which says that count when the command ends:
# this shell's own count also takes in a stage beside it that ended
# meanwhile. Into stages_cpu, in seconds, user and system.
stages_run() {
  local own user sys t status=0
  ("$@"; s=$?; times >"$stages_times"; exit $s) || status=$?
  { read -r own; read -r user sys; } <"$stages_times"
  stages_cpu=0
  for t in "$user" "$sys"; do
    [[ $t =~ ^([0-9]+)m([0-9]+)\.([0-9]{3})s$ ]] || continue
    stages_cpu=$((stages_cpu + 10#${BASH_REMATCH[1]} * 60 + 10#${BASH_REMATCH[2]}))
  done
  return $status
}
stage() {
  local title=$1 start=$SECONDS status=0 cpu
  shift
  echo "== $title"
  : >"$stages_times"
  stages_run "$@" || status=$?
  cpu=$stages_cpu
  if [ "$status" -eq 0 ]; then
    echo "== passed in $((SECONDS - start)) s (processor $cpu s): $title"
  else
    echo "== FAILED (status $status) after $((SECONDS - start)) s (processor $cpu s): $title"
    stages_failed+=("$title")
  fi
}
stage_beside() {
  local log
  log=$(mktemp)
  echo "== started, beside what follows: $1"
  # A times file of its own, as this shell's runs at the same time; its own
  # failures alone, told by its status.
  (
    stages_failed=()
    stages_times=$(mktemp)
    stage "$@"
    rm -f "$stages_times"
    [ ${#stages_failed[@]} -eq 0 ]
  ) </dev/null >"$log" 2>&1 &
  stages_beside_pids+=($!)
  stages_beside_logs+=("$log")
  stages_beside_titles+=("$1")
}
stages_wait() {
  local i
  for i in "${!stages_beside_pids[@]}"; do
    wait "${stages_beside_pids[i]}" || stages_failed+=("${stages_beside_titles[i]}")
    cat "${stages_beside_logs[i]}"
    rm -f "${stages_beside_logs[i]}"
  done
  stages_beside_pids=()
  stages_beside_logs=()
  stages_beside_titles=()
}
stages_end() {
  stages_wait
  rm -f "$stages_times"
  if [ ${#stages_failed[@]} -gt 0 ]; then
    printf '== %d stage(s) failed:\n' "${#stages_failed[@]}"
    printf '   %s\n' "${stages_failed[@]}"
    return 1
  fi
  echo "== every stage passed"
}
