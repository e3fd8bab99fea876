# What a test script does when this machine lacks what it needs (strace
# that can inject, ptrace, setpriv, ...). Locally that is a skip with its
# reason; where every test must run (VSX_NO_SKIPS=1, which .ci/run sets) it
# is a failure, so that a fault test never passes without its faults.
#
# Source it, then: cannot_run NAME REASON; exit $?

cannot_run() {
  if [ "${VSX_NO_SKIPS:-0}" = 1 ]; then
    echo "FAIL $1: $2, and VSX_NO_SKIPS=1 allows no skip"
    return 1
  fi
  echo "SKIP $1: $2"
  return 0
}
