# The test command's stages, sourced by scripts/test.sh: each runs even when
# an earlier one failed; the last call says which failed and gives the
# command's status.
#   stage TITLE COMMAND...     runs one, prints its time
#   stages_end                 names every stage that failed; status 1 if any
stages_failed=()
stage() {
  local title=$1 start=$SECONDS status=0
  shift
  echo "== $title"
  "$@" || status=$?
  if [ "$status" -eq 0 ]; then
    echo "== passed in $((SECONDS - start)) s: $title"
  else
    echo "== FAILED (status $status) after $((SECONDS - start)) s: $title"
    stages_failed+=("$title")
  fi
}
stages_end() {
  if [ ${#stages_failed[@]} -gt 0 ]; then
    printf '== %d stage(s) failed:\n' "${#stages_failed[@]}"
    printf '   %s\n' "${stages_failed[@]}"
    return 1
  fi
  echo "== every stage passed"
}
