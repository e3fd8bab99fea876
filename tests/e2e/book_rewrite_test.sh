#!/usr/bin/env bash
# Every change to the address book replaces it whole: a stop at any point
# leaves the old book or the new one, never a mix or a torn record, and an
# add never glues its record onto a last line that has no line end.
#
#   - a book whose last line has no line end: `book check` names it, and an
#     add starts a line of its own;
#   - an import of 198 records under `ulimit -f 8`, with the kill that the
#     take-back of an in-place append met (`inject=ftruncate:signal=KILL`);
#   - a kill at every step of that import that writes (each write, sync,
#     link, rename of its clean run);
#   - SIGKILL at random moments of the import, VSX_BOOK_KILLS times (20 by
#     default; the seed is printed, VSX_KILL_SEED repeats it).
#
# Usage: book_rewrite_test.sh PATH_TO_VSX128
set -u
source "$(dirname "$0")/lib.sh"
e2e_program "$@"
program=$E2E_PROGRAM
e2e_require book_rewrite_test "no strace that can inject faults" \
  strace -f -e inject=write:error=ENOSPC:when=1000 true

e2e_folder
T=$E2E_DIR
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
cd "$T/work" || exit 1
BOOK=$T/data/vsx128/c/vsx10/records.dat
KEY=$(printf '01%.0s' {1..32})

failures=0
fail() {
  echo "FAIL: $1"
  failures=$((failures + 1))
}
pass() { echo "PASS $1"; }

# --- a last line with no line end ------------------------------------------

"$program" key new Me >/dev/null || exit 1
printf 'Old\r\n%s' "$KEY" >"$BOOK"
"$program" book check >"$T/out" 2>"$T/err"
code=$?
if [ $code -eq 18 ] && grep -q "line 2 (record 1): the book's last line has no line end" "$T/err"; then
  pass "book check names a last line with no line end"
else
  fail "book check of a book with no final line end: exit $code: $(cat "$T/err")"
fi
other=$(printf '10%.0s' {1..32})
"$program" book add New "$other" >"$T/out" 2>"$T/err"
code=$?
if [ $code -eq 0 ] && [ "$(cat "$BOOK")" = "$(printf 'Old\r\n%s\r\nNew\r\n%s\r\n' "$KEY" "$other")" ] &&
  [ "$("$program" book check 2>&1)" = "the address book is sound: 2 records" ]; then
  pass "an add to that book starts a line of its own, and the book is sound"
else
  fail "add to a book with no final line end: exit $code, book $(od -c "$BOOK" | tail -3)"
fi

# --- the import's starting world -------------------------------------------

# 198 records, one short of filling the book from a book of one record and
# one more being two from the full 200.
awk 'BEGIN { srand(29); for (i = 1; i <= 198; i++) { printf "User%03d\n", i; k = "";
       for (j = 0; j < 64; j++) k = k int(rand() * 2); print k } }' >"$T/import.txt"
printf 'Old\r\n%s\r\n' "$KEY" >"$BOOK"
cp "$BOOK" "$T/old"
"$program" book import "$T/import.txt" >/dev/null || { fail "the clean import failed"; exit 1; }
cp "$BOOK" "$T/new"
[ "$(stat -c %s "$T/new")" -gt 8192 ] || fail "the imported book is within the size limit"

# check NAME CODES: the book is the old one or the new one, byte for byte,
# and `book check` calls it sound; CODES are the exit codes allowed.
check() {
  local name=$1 codes=$2 state=""
  cmp -s "$BOOK" "$T/old" && state=old
  cmp -s "$BOOK" "$T/new" && state=new
  if [ -z "$state" ]; then
    fail "$name: the book is neither old nor new (exit $code, $(stat -c %s "$BOOK") bytes)"
  elif ! "$program" book check >/dev/null 2>&1; then
    fail "$name: book check fails on the $state book"
  elif ! [[ " $codes " == *" $code "* ]]; then
    fail "$name: exit $code, wanted one of $codes ($state book): $(head -2 "$T/err")"
  else
    return 0
  fi
  return 1
}
reset_book() { cp "$T/old" "$BOOK"; }

# --- the kill that tore the in-place append --------------------------------

reset_book
strace -f -o /dev/null -e inject=ftruncate:signal=KILL \
  sh -c 'ulimit -f 8; exec "$@"' sh "$program" book import "$T/import.txt" >/dev/null 2>"$T/err"
code=$?
check "import under ulimit -f 8, killed at a take-back" "101" && cmp -s "$BOOK" "$T/old" &&
  pass "import under ulimit -f 8 leaves the old book, exit 101"

# --- a kill at every step that writes --------------------------------------

reset_book
steps="write fsync fdatasync syncfs linkat renameat renameat2 rename unlinkat openat"
strace -f -o "$T/trace" -qq -e trace="${steps// /,}" "$program" book import "$T/import.txt" >/dev/null
reset_book
points=0
for call in $steps; do
  count=$(grep -c "^[0-9]* *$call(" "$T/trace")
  for ((n = 1; n <= count; n++)); do
    strace -f -o /dev/null -e inject="$call:signal=KILL:when=$n" \
      "$program" book import "$T/import.txt" >/dev/null 2>"$T/err"
    code=$?
    check "import killed at $call #$n" "137" || break 2
    # A kill between the work name and the rename leaves a work file, which
    # the start-up sweep takes once it is old; nothing else may be there.
    for entry in "${BOOK%/*}"/* "${BOOK%/*}"/.[!.]*; do
      [ -e "$entry" ] || continue
      case ${entry##*/} in
        records.dat | pdata.dat | .vsx-??????) ;;
        *) fail "import killed at $call #$n left ${entry##*/}" ;;
      esac
    done
    rm -f "${BOOK%/*}"/.vsx-??????
    reset_book
    points=$((points + 1))
  done
done
[ $points -ge 8 ] || fail "only $points kill points in the import's trace"
pass "import killed at each of $points steps: the old book or the new one"

# --- random kills ----------------------------------------------------------

SEED=${VSX_KILL_SEED:-$(od -An -N2 -tu2 /dev/urandom | tr -d ' ')}
echo "seed $SEED (VSX_KILL_SEED=$SEED repeats these kill points)"
RANDOM=$SEED
runs=${VSX_BOOK_KILLS:-20}
started=$(date +%s%N)
"$program" book import "$T/import.txt" >/dev/null
span=$((($(date +%s%N) - started) / 1000))
olds=0
news=0
for ((run = 1; run <= runs; run++)); do
  reset_book
  at=$((RANDOM * (span + span / 5 + 1) / 32768))
  (exec "$program" book import "$T/import.txt" >/dev/null 2>"$T/err") &
  pid=$!
  sleep "$(printf '%d.%06d' $((at / 1000000)) $((at % 1000000)))"
  # A kill past the end: the shell has reaped the program, and its number
  # may by now be another test's.
  jobs -pr | grep -qx "$pid" && kill -KILL "$pid" 2>/dev/null
  wait $pid 2>/dev/null
  code=$?
  check "import killed after $at of $span µs" "0 137" || break
  rm -f "${BOOK%/*}"/.vsx-??????
  if cmp -s "$BOOK" "$T/old"; then olds=$((olds + 1)); else news=$((news + 1)); fi
done
echo "random kills: $runs runs, $olds left the old book, $news the new one"

echo "$failures failed"
[ $failures -eq 0 ]
