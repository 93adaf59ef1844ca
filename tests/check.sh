# Sourced by the tests' shell scripts. Each prints "ok:" or "FAILED:" and
# counts failures in $failures:
#   check DESCRIPTION GOT EXPECTED    the two texts equal (both shown if not)
#   expect DESCRIPTION COMMAND...     the command succeeds (its output's end
#                                     shown if not)
#   expect_not DESCRIPTION COMMAND... the command fails
#   ok DESCRIPTION / fail DESCRIPTION as found by the caller
failures=0
ok() { echo "ok: $1"; }
fail() {
  echo "FAILED: $1"
  failures=$((failures + 1))
}
check() {
  if [ "$2" = "$3" ]; then
    ok "$1"
  else
    fail "$1"
    echo "  expected: $(printf '%q ' "$3")"
    echo "  got:      $(printf '%q ' "$2")"
  fi
}
expect() {
  local what=$1 log
  shift
  log=$(mktemp)
  if "$@" >"$log" 2>&1; then ok "$what"; else fail "$what"; tail -20 "$log"; fi
  rm -f "$log"
}
expect_not() {
  local what=$1
  shift
  if "$@" >/dev/null 2>&1; then fail "$what"; else ok "$what"; fi
}
