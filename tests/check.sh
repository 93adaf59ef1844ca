# Sourced by the tests' shell scripts: check DESCRIPTION GOT EXPECTED prints
# "ok:" or "FAILED:" with both texts, and counts failures in $failures.
failures=0
check() {
  if [ "$2" = "$3" ]; then
    echo "ok: $1"
  else
    echo "FAILED: $1"
    echo "  expected: $(printf '%q ' "$3")"
    echo "  got:      $(printf '%q ' "$2")"
    failures=$((failures + 1))
  fi
}
