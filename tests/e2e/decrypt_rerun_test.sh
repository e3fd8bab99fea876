#!/usr/bin/env bash
# A decrypt stopped between naming its restored file and erasing the .VSX
# leaves both whole; running it again finishes it: the restored file is
# taken as done when it holds exactly the bytes the .VSX restores, the .VSX
# is erased and the result line says so. Anything else at that name is
# refused as before.
#
#   - a kill at every step of a decrypt of three files that names, syncs or
#     erases, then the same decrypt again of the .VSX files still there:
#     exit 0 and every file restored, no .VSX, whatever the step;
#   - the rerun's result lines, with and without --keep;
#   - a file there that differs by one byte, or is one byte short: exit 13,
#     both files as they were.
#
# Usage: decrypt_rerun_test.sh PATH_TO_VSX128
set -u
source "$(dirname "$0")/lib.sh"
e2e_program "$@"
program=$E2E_PROGRAM
e2e_require decrypt_rerun_test "no strace that can inject faults" \
  strace -f -o /dev/null -e inject=write:error=ENOSPC:when=1000 true

e2e_folder
T=$E2E_DIR
mkdir -p "$T/plain" "$T/sealed"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
"$program" key new Me >/dev/null && "$program" key | "$program" book add - >/dev/null || exit 1
head -c 300000 /dev/urandom >"$T/plain/a.txt"
head -c 2000 /dev/urandom >"$T/plain/b.txt"
printf 'c' >"$T/plain/c.txt"
(cd "$T/sealed" && cp ../plain/*.txt . && "$program" encrypt --to Me a.txt b.txt c.txt >/dev/null &&
  rm a.txt b.txt c.txt) || exit 1

failures=0
fail() {
  echo "FAIL: $1"
  failures=$((failures + 1))
}
fresh() {
  rm -rf "$T/work/"* "$T/work/".[!.]* && cp "$T/sealed/"*.VSX "$T/work/"
}
# done_world NAME: every file restored, no .VSX and nothing else.
done_world() {
  local f
  for f in a b c; do
    cmp -s "$T/work/$f.txt" "$T/plain/$f.txt" || { fail "$1: $f.txt is not restored whole"; return 1; }
  done
  [ "$(ls -A "$T/work" | tr '\n' ' ')" = "a.txt b.txt c.txt " ] ||
    { fail "$1: the folder holds $(ls -A "$T/work" | tr '\n' ' ')"; return 1; }
}

# --- a kill at every step, then the same command again ---------------------

cd "$T/work" || exit 1
fresh
steps="fsync syncfs linkat renameat2 unlink unlinkat"
strace -f -qq -o "$T/trace" -e trace="${steps// /,}" "$program" decrypt a.VSX b.VSX c.VSX >/dev/null
points=0
rerun_done=0
for call in $steps; do
  count=$(grep -c "^[0-9]* *$call(" "$T/trace")
  for ((n = 1; n <= count; n++)); do
    fresh
    (strace -f -o /dev/null -e inject="$call:signal=KILL:when=$n" \
      "$program" decrypt a.VSX b.VSX c.VSX >/dev/null 2>&1) 2>/dev/null
    # Again for what is left: a .VSX erased already was done.
    left=(*.VSX)
    code=0
    [ -e "${left[0]}" ] && { "$program" decrypt "${left[@]}" >"$T/out" 2>"$T/err"; code=$?; }
    points=$((points + 1))
    [ $code -eq 0 ] || { fail "killed at $call #$n, the rerun exits $code: $(head -1 "$T/err")"; continue; }
    done_world "killed at $call #$n, then run again" || continue
    grep -q 'restored already' "$T/out" && rerun_done=$((rerun_done + 1))
  done
done 2>/dev/null  # the shell's word on each killed child
[ $points -ge 6 ] || fail "only $points kill points in the trace"
[ $rerun_done -ge 1 ] || fail "no kill left a restored file for the rerun to take as done"
echo "PASS a kill at each of $points steps, then the same decrypt: every file restored ($rerun_done reruns found a restored file)"

# --- the rerun's lines ------------------------------------------------------

fresh
"$program" decrypt --keep a.VSX b.VSX c.VSX >/dev/null
"$program" decrypt --keep b.VSX >"$T/out" 2>&1
code=$?
if [ $code -eq 0 ] && [ "$(cat "$T/out")" = "b.VSX -> b.txt (restored already)" ] &&
  [ -e b.VSX ]; then
  echo "PASS the rerun with --keep says so and keeps the .VSX"
else
  fail "rerun with --keep: exit $code: $(cat "$T/out")"
fi
"$program" decrypt a.VSX b.VSX c.VSX >"$T/out" 2>&1
code=$?
want=""
for f in a b c; do want+="$f.VSX -> $f.txt (restored already; the .VSX is erased now)"$'\n'; done
if [ $code -eq 0 ] && [ "$(cat "$T/out")" = "${want%$'\n'}" ] && done_world "the rerun"; then
  echo "PASS the rerun says so and erases the .VSX"
else
  fail "rerun: exit $code: $(cat "$T/out")"
fi

# --- anything else is refused ----------------------------------------------

for change in "one byte changed" "one byte short" "one byte more"; do
  fresh
  case $change in
    "one byte changed") { head -c 1999 "$T/plain/b.txt"; printf '\0'; } >b.txt ;;
    "one byte short") head -c 1999 "$T/plain/b.txt" >b.txt ;;
    "one byte more") { cat "$T/plain/b.txt"; printf 'x'; } >b.txt ;;
  esac
  cmp -s b.txt "$T/plain/b.txt" && { fail "$change: the planted file is the restored one"; continue; }
  cp b.txt "$T/planted"
  "$program" decrypt b.VSX >"$T/out" 2>"$T/err"
  code=$?
  if [ $code -eq 13 ] && cmp -s b.txt "$T/planted" && cmp -s b.VSX "$T/sealed/b.VSX" &&
    grep -q 'b.txt is already there' "$T/err"; then
    echo "PASS a file there with $change is refused, both kept"
  else
    fail "$change: exit $code: $(cat "$T/out" "$T/err")"
  fi
done

echo "$failures failed"
[ $failures -eq 0 ]
