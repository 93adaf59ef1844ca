# The test command's stages, sourced by scripts/test.sh: each runs even when
# an earlier one failed; the last call says which failed and gives the
# command's status.
#   stage TITLE COMMAND...     runs one, prints its time: the wall clock's,
#                              and the processor time (user and system) of
#                              what it ran, which says what it takes on
#                              fewer cores
#   stages_end                 names every stage that failed; status 1 if any
stages_failed=()
stages_times=$(mktemp)
# The processor seconds, user and system, of this shell's finished children,
# into stages_cpu_now: times runs in this shell, as a subshell's count starts
# at nothing.
stages_cpu() {
  local own user sys t
  times >"$stages_times"
  { read -r own; read -r user sys; } <"$stages_times"
  stages_cpu_now=0
  for t in "$user" "$sys"; do
    [[ $t =~ ^([0-9]+)m([0-9]+)\.([0-9]{3})s$ ]] || continue
    stages_cpu_now=$((stages_cpu_now + 10#${BASH_REMATCH[1]} * 60 + 10#${BASH_REMATCH[2]}))
  done
}
stage() {
  local title=$1 start=$SECONDS status=0 cpu
  shift
  echo "== $title"
  stages_cpu
  cpu=$stages_cpu_now
  "$@" || status=$?
  stages_cpu
  cpu=$((stages_cpu_now - cpu))
  if [ "$status" -eq 0 ]; then
    echo "== passed in $((SECONDS - start)) s (processor $cpu s): $title"
  else
    echo "== FAILED (status $status) after $((SECONDS - start)) s (processor $cpu s): $title"
    stages_failed+=("$title")
  fi
}
stages_end() {
  rm -f "$stages_times"
  if [ ${#stages_failed[@]} -gt 0 ]; then
    printf '== %d stage(s) failed:\n' "${#stages_failed[@]}"
    printf '   %s\n' "${stages_failed[@]}"
    return 1
  fi
  echo "== every stage passed"
}
