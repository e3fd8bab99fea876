#!/usr/bin/env bash
# Runs one test of the test binary as a user who is not root, for tests
# of what permissions stop: as root, through setpriv as nobody; as anyone
# else, as that user. The test must run and pass: a skip fails here.
#
# As nobody the test binary runs from a copy in a folder of nobody's, its
# current folder and TMPDIR, so that a clone in a private folder (a HOME of
# mode 0700) does not shut nobody out. Where root cannot switch users, or
# nobody cannot reach that folder (a TMPDIR in a private folder), the test
# is skipped with the reason.
#
# Usage: as_other_user.sh VSX_TESTS GTEST_FILTER
set -u
here=$(dirname "$0")
source "$here/cannot_run.sh"
source "$here/other_user.sh"
[ $# -eq 2 ] || { echo "usage: $0 vsx_tests filter" >&2; exit 2; }
tests=$1
prefix=()
if [ "$(id -u)" -eq 0 ]; then
  if ! command -v setpriv >/dev/null; then
    cannot_run "$2 as another user" "setpriv is not installed"
    exit $?
  fi
  why=$(other_user_why 65534 65534)
  if [ -z "$why" ]; then
    folder=$(other_user_folder 65534 65534) || exit 1
    trap 'rm -rf "$folder"' EXIT
    cp "$1" "$folder/vsx_tests"
    tests=$folder/vsx_tests
    why=$(other_user_why 65534 65534 "$folder" "$tests")
  fi
  if [ -n "$why" ]; then
    cannot_run "$2 as another user" "$why"
    exit $?
  fi
  cd "$folder" || exit 1
  export TMPDIR=$folder
  prefix=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
out=$("${prefix[@]}" "$tests" --gtest_filter="$2" 2>&1)
code=$?
echo "$out"
[ "$code" -eq 0 ] || exit "$code"
if ! grep -q '^\[  PASSED  \] [1-9]' <<<"$out" || grep -q '^\[  SKIPPED \]' <<<"$out"; then
  echo "FAIL: $2 did not run and pass as $("${prefix[@]}" id -un 2>/dev/null)"
  exit 1
fi
