#!/usr/bin/env bash
# Holds the CI script to building the tests wherever it runs them: each
# build folder that it runs ctest in is configured with
# -DVSX_TESTS_REQUIRED=ON, so that a machine without GoogleTest stops
# there rather than build no unit tests and pass. Fails naming each such
# folder. (make test requires the tests itself.)
#
#   check_ci_tests.sh CI_SCRIPT
set -euo pipefail
script=$1

# The script's lines with their continuations joined.
lines=$(sed -e ':more' -e '/\\$/{N;s/\\\n//;b more}' "$script")

failed=0
found=0
while read -r folder; do
  found=$((found + 1))
  configure=$(grep -E "cmake .*-B $folder( |$)" <<<"$lines" || true)
  if [ -z "$configure" ]; then
    echo "FAIL: $script runs ctest in $folder, which it does not configure"
    failed=1
  elif ! grep -q -- '-DVSX_TESTS_REQUIRED=ON' <<<"$configure"; then
    echo "FAIL: $script runs ctest in $folder without -DVSX_TESTS_REQUIRED=ON"
    failed=1
  fi
done < <(grep -oE 'cd [^ ]+ && [^)]*ctest' <<<"$lines" | awk '{ print $2 }')
[ "$found" -gt 0 ] || { echo "FAIL: $script runs ctest nowhere"; exit 1; }
[ "$failed" -eq 0 ] && echo "$script requires the tests in all $found builds that run them"
exit "$failed"
