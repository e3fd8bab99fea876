#!/usr/bin/env bash
# Runs one test of the test binary as a user who is not root, for tests
# of what permissions stop: as root, through setpriv as nobody; as anyone
# else, as that user. The test must run and pass: a skip fails here.
#
# Usage: as_other_user.sh VSX_TESTS GTEST_FILTER
set -u
source "$(dirname "$0")/cannot_run.sh"
[ $# -eq 2 ] || { echo "usage: $0 vsx_tests filter" >&2; exit 2; }
prefix=()
if [ "$(id -u)" -eq 0 ]; then
  if ! command -v setpriv >/dev/null ||
    ! setpriv --reuid=65534 --regid=65534 --clear-groups true 2>/dev/null; then
    cannot_run "$2 as another user" "setpriv cannot change the user here"
    exit $?
  fi
  prefix=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
out=$("${prefix[@]}" "$1" --gtest_filter="$2" 2>&1)
code=$?
echo "$out"
[ "$code" -eq 0 ] || exit "$code"
if ! grep -q '^\[  PASSED  \] [1-9]' <<<"$out" || grep -q '^\[  SKIPPED \]' <<<"$out"; then
  echo "FAIL: $2 did not run and pass as $("${prefix[@]}" id -un 2>/dev/null)"
  exit 1
fi
