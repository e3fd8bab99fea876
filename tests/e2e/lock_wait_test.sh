#!/usr/bin/env bash
# The book's lock from the command line: a wait for another program says
# so on standard error after about a second, and goes on; a fault at the
# fallback's lock file names the lock file; EBADF from flock (NFS, for a
# folder opened read-only) takes the fallback.
#
# Usage: lock_wait_test.sh PATH_TO_VSX128
set -u
source "$(dirname "$0")/lib.sh"
e2e_program "$@"
program=$E2E_PROGRAM
command -v flock >/dev/null || { cannot_run lock_wait_test "flock is not installed"; exit $?; }
e2e_require lock_wait_test "no strace that can inject faults" \
  strace -f -o /dev/null -e inject=flock:error=ENOLCK true

e2e_folder
T=$E2E_DIR
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
cd "$T/work" || exit 1
"$program" key new Me >/dev/null || exit 1
FOLDER=$T/data/vsx128/c/vsx10
failures=0
fail() {
  echo "FAIL: $1"
  failures=$((failures + 1))
}
n=0
# The key of record N: N in 64 binary digits.
key() {
  local k="" i
  for ((i = 63; i >= 0; i--)); do k+=$((($1 >> i) & 1)); done
  echo "$k"
}

# --- a wait that is told, and one too short to tell ------------------------

for held in 2.5 0.2; do
  n=$((n + 1))
  flock "$FOLDER" sleep "$held" &
  holder=$!
  sleep 0.1
  "$program" book add "P$n" "$(key $n)" >"$T/out" 2>"$T/err"
  code=$?
  wait $holder
  told=$(grep -cxF 'vsx128: c:\vsx10\records.dat: another program holds its lock; still waiting for it' "$T/err")
  if [ $code -ne 0 ] || ! grep -q "^added P$n$" "$T/out"; then
    fail "lock held $held s: exit $code: $(cat "$T/err")"
  elif [ "$held" = 2.5 ] && [ "$told" -ne 1 ]; then
    fail "lock held 2.5 s: the wait was not told once: $(cat "$T/err")"
  elif [ "$held" = 0.2 ] && [ -s "$T/err" ]; then
    fail "lock held 0.2 s: a word on a short wait: $(cat "$T/err")"
  else
    echo "PASS lock held $held s: $([ "$told" -eq 1 ] && echo "the wait told, then ")the record added"
  fi
done

# --- the fallback's lock file ----------------------------------------------

# row NAME FLOCK_ERROR PLANT: book add with flock refused so, after PLANT
# put something at the lock file's name; the exit code and message checked
# by the caller through $code and $T/err.
with_fallback() {
  local error=$1
  shift
  n=$((n + 1))
  rm -rf "${FOLDER:?}/.vsx128.lock"
  eval "$1"
  strace -f -o /dev/null -e inject=flock:error="$error" \
    "$program" book add "P$n" "$(key $n)" >"$T/out" 2>"$T/err"
  code=$?
}
for plant in "ln -s nowhere '$FOLDER/.vsx128.lock'" "mkfifo '$FOLDER/.vsx128.lock'" \
  "mkdir '$FOLDER/.vsx128.lock'"; do
  with_fallback ENOLCK "$plant"
  if [ $code -eq 5 ] && grep -q 'Runtime error 5: access denied: .*\.vsx128\.lock' "$T/err"; then
    echo "PASS flock refused, ${plant%% *} at the lock file: the lock file named"
  else
    fail "flock refused, ${plant%% *} at the lock file: exit $code: $(cat "$T/err")"
  fi
done
before=$("$program" book --names | wc -l)
with_fallback EBADF ":"
if [ $code -eq 0 ] && [ -f "$FOLDER/.vsx128.lock" ] && [ "$("$program" book --names | wc -l)" -eq $((before + 1)) ]; then
  echo "PASS flock failing with EBADF: the lock file taken instead"
else
  fail "flock failing with EBADF: exit $code: $(cat "$T/err")"
fi

echo "$failures failed"
[ $failures -eq 0 ]
