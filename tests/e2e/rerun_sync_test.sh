#!/usr/bin/env bash
# A decrypt that finds its file restored already, by a run stopped before
# it erased the .VSX, makes that file durable under its name before the
# .VSX goes: the file synced, then its folder, and only then the erase.
# The earlier run may have named the file without its folder's sync, so a
# sync of the file alone would let a power cut take the name and the .VSX
# both. The order is read from the system calls the rerun makes.
#
# Usage: rerun_sync_test.sh PATH_TO_VSX128
set -u
source "$(dirname "$0")/lib.sh"
e2e_program "$@"
program=$E2E_PROGRAM
e2e_require rerun_sync_test "strace cannot trace here" strace -f -o /dev/null true
# The leak check of the sanitized build cannot run under strace.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

e2e_folder
e2e_own_record Me || exit 1
W=$E2E_DIR/work
cd "$W" || exit 1
echo "the letter" >letter.txt
"$program" encrypt -q --to Me letter.txt >/dev/null && rm letter.txt &&
  "$program" decrypt -q --keep letter.VSX >/dev/null || exit 1

strace -f -y -o "$E2E_DIR/trace" -e trace=fsync,fdatasync,syncfs,unlink,unlinkat \
  "$program" decrypt letter.VSX >"$E2E_DIR/out" 2>&1
code=$?
verdict=$(awk -v file="<$W/letter.txt>" -v folder="<$W>" '
  $2 ~ /^(fsync|fdatasync)\(/ && index($2, file) { synced = 1 }
  $2 ~ /^(fsync|syncfs)\(/ && index($2, folder ")") && synced { folder_synced = 1 }
  $2 ~ /^unlink/ && /letter\.VSX/ {
    print !synced ? "the .VSX went before the file was synced" \
      : !folder_synced ? "the .VSX went before the folder was synced" : "ok"
    done = 1; exit
  }
  END { if (!done) print "the .VSX was never erased" }' "$E2E_DIR/trace")
if [ $code -eq 0 ] && [ "$verdict" = ok ] && [ ! -e letter.VSX ] && [ "$(cat letter.txt)" = "the letter" ]; then
  echo "PASS the rerun syncs the restored file, then its folder, then erases the .VSX"
  exit 0
fi
echo "FAIL: exit $code, $verdict: $(cat "$E2E_DIR/out")"
cat "$E2E_DIR/trace"
exit 1
