#!/usr/bin/env bash
# A decrypt stopped between naming its restored file and erasing the .VSX
# leaves both whole; running it again finishes it: the restored file is
# taken as done when it could be that run's own (the user's regular file,
# one link, the bits a decrypt gives) and holds exactly the bytes the .VSX
# restores; the .VSX is erased and the result line says so. Anything else
# at that name is refused as before. A bulk encrypt stopped by force is
# finished the same way: a .VSX there that this run would write is done.
#
#   - a kill at every step of a decrypt, and of an encrypt, of three files
#     that names, syncs or erases, then the same command again (decrypt:
#     of the .VSX files still there): exit 0 and every file whole,
#     whatever the step;
#   - the rerun's result lines, with and without --keep;
#   - a file there that differs by one byte, is one byte short or long, is
#     a link to the restored bytes, has a second name or is readable by
#     all: exit 13, both files as they were, and the reason said;
#   - the same for another user's file or link in a folder all may write,
#     where a second user can be run.
#
# Usage: decrypt_rerun_test.sh PATH_TO_VSX128
set -u
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/../tools/other_user.sh"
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
# decrypt_done NAME: every file restored, no .VSX and nothing else.
decrypt_done() {
  local f
  for f in a b c; do
    cmp -s "$T/work/$f.txt" "$T/plain/$f.txt" || { fail "$1: $f.txt is not restored whole"; return 1; }
  done
  [ "$(ls -A "$T/work" | tr '\n' ' ')" = "a.txt b.txt c.txt " ] ||
    { fail "$1: the folder holds $(ls -A "$T/work" | tr '\n' ' ')"; return 1; }
}

# --- a kill at every step, then the same command again ---------------------

cd "$T/work" || exit 1
# kill_everywhere WHAT: a kill at each step of the command WHAT (decrypt or
# encrypt) of three files, from its start world, then the command again.
kill_everywhere() {
  local what=$1 steps="fsync syncfs linkat renameat2 unlink unlinkat" call n count
  local points=0 rerun_done=0 start command again code left
  if [ "$what" = decrypt ]; then
    start=fresh command=(decrypt a.VSX b.VSX c.VSX) again='restored already'
  else
    start=fresh_plain command=(encrypt --to Me a.txt b.txt c.txt) again='encrypted already'
  fi
  $start
  strace -f -qq -o "$T/trace" -e trace="${steps// /,}" "$program" "${command[@]}" >/dev/null
  for call in $steps; do
    count=$(grep -c "^[0-9]* *$call(" "$T/trace")
    for ((n = 1; n <= count; n++)); do
      $start
      (strace -f -o /dev/null -e inject="$call:signal=KILL:when=$n" \
        "$program" "${command[@]}" >/dev/null 2>&1) 2>/dev/null
      code=0
      if [ "$what" = decrypt ]; then
        # Again for what is left: a .VSX erased already was done.
        left=(*.VSX)
        [ -e "${left[0]}" ] && { "$program" decrypt "${left[@]}" >"$T/out" 2>"$T/err"; code=$?; }
      else
        "$program" "${command[@]}" >"$T/out" 2>"$T/err"
        code=$?
      fi
      points=$((points + 1))
      [ $code -eq 0 ] || { fail "$what killed at $call #$n, the rerun exits $code: $(head -1 "$T/err")"; continue; }
      ${what}_done "$what killed at $call #$n, then run again" || continue
      grep -q "$again" "$T/out" && rerun_done=$((rerun_done + 1))
    done
  done 2>/dev/null  # the shell's word on each killed child
  [ $points -ge 5 ] || fail "$what: only $points kill points in the trace"
  [ $rerun_done -ge 1 ] || fail "$what: no kill left an output for the rerun to take as done"
  echo "PASS a kill at each of $points steps, then the same $what: every file whole ($rerun_done reruns found their output)"
}
fresh_plain() {
  rm -rf "$T/work/"* "$T/work/".[!.]* && cp "$T/plain/"*.txt "$T/work/" && chmod 600 "$T/work/"*.txt
}
# encrypt_done NAME: every source as it was and its .VSX whole, nothing else.
encrypt_done() {
  local f
  for f in a b c; do
    cmp -s "$T/work/$f.txt" "$T/plain/$f.txt" && cmp -s "$T/work/$f.VSX" "$T/sealed/$f.VSX" ||
      { fail "$1: $f.txt or $f.VSX is not whole"; return 1; }
  done
  [ "$(ls -A "$T/work" | tr '\n' ' ')" = "a.VSX a.txt b.VSX b.txt c.VSX c.txt " ] ||
    { fail "$1: the folder holds $(ls -A "$T/work" | tr '\n' ' ')"; return 1; }
}
kill_everywhere decrypt
kill_everywhere encrypt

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
if [ $code -eq 0 ] && [ "$(cat "$T/out")" = "${want%$'\n'}" ] && decrypt_done "the rerun"; then
  echo "PASS the rerun says so and erases the .VSX"
else
  fail "rerun: exit $code: $(cat "$T/out")"
fi

# --- anything else is refused ----------------------------------------------

# Every entry of the folder with its type, mode, links and target, and the
# bytes of all.
folder_state() { ls -l --time-style=+ . | sed 1d && cat ./* | sha256sum; }
# The restored file as a decrypt --keep leaves it, then changed.
for change in "one byte changed" "one byte short" "one byte more" "a link to the restored file" \
  "a second name" "mode 0644"; do
  fresh
  "$program" decrypt --keep b.VSX >/dev/null || { fail "$change: no restored file"; continue; }
  reason=""
  case $change in
    "one byte changed") { head -c 1999 "$T/plain/b.txt"; printf '\0'; } >b.txt ;;
    "one byte short") head -c 1999 "$T/plain/b.txt" >b.txt ;;
    "one byte more") { cat "$T/plain/b.txt"; printf 'x'; } >b.txt ;;
    # ln -s real.txt b.txt, with no one else about.
    "a link to the restored file") mv b.txt real.txt && ln -s real.txt b.txt && reason="symbolic link" ;;
    "a second name") ln b.txt b-too.txt && reason="with 2 hard links" ;;
    "mode 0644") chmod 644 b.txt && reason="with mode 0644, where this run gives 0600" ;;
  esac
  [ -n "$reason" ] || ! cmp -s b.txt "$T/plain/b.txt" ||
    { fail "$change: the planted file is the restored one"; continue; }
  before=$(folder_state)
  "$program" decrypt b.VSX >"$T/out" 2>"$T/err"
  code=$?
  if [ $code -eq 13 ] && [ "$(folder_state)" = "$before" ] && cmp -s b.VSX "$T/sealed/b.VSX" &&
    grep -q "b.txt is already there.*${reason}" "$T/err"; then
    echo "PASS a file there with $change is refused, both kept"
  else
    fail "$change: exit $code: $(cat "$T/out" "$T/err")"
  fi
done

# --- another user's file at the name ----------------------------------------

# In a folder all may write (1777), another user places the very bytes the
# .VSX restores (anyone who may read a .VSX can decrypt it), or a link of
# theirs to a copy; the owner's rerun keeps the .VSX and says whose it is.
shared=$T/shared
mkdir -m 1777 "$shared" && chmod 711 "$T"
as_other=(setpriv --reuid=65534 --regid=65534 --clear-groups)
why="setpriv is not installed"
! command -v setpriv >/dev/null || why=$(other_user_why 65534 65534 "$shared")
if [ -n "$why" ]; then
  cannot_run "decrypt_rerun_test, another user's file at the name" "$why" ||
    failures=$((failures + 1))
else
  for plant in 0644 0666 "a link to a copy"; do
    rm -rf "${shared:?}/"* "$shared/".[!.]*
    cp "$T/sealed/b.VSX" "$shared/"
    case $plant in
      0*) "${as_other[@]}" sh -c 'cat >"$1" && chmod "$2" "$1"' sh "$shared/b.txt" "$plant" \
        <"$T/plain/b.txt"
        reason="as another user's file (user 65534)" ;;
      *) "${as_other[@]}" sh -c 'cat >"$1/.copy" && ln -s .copy "$1/b.txt"' sh "$shared" \
        <"$T/plain/b.txt"
        reason="as a symbolic link" ;;
    esac
    (cd "$shared" && "$program" decrypt b.VSX) >"$T/out" 2>"$T/err"
    code=$?
    if [ $code -eq 13 ] && cmp -s "$shared/b.VSX" "$T/sealed/b.VSX" &&
      cmp -s "$shared/b.txt" "$T/plain/b.txt" && grep -q "b.txt is already there.*$reason" "$T/err"
    then
      echo "PASS another user's file at the name ($plant) is refused, the .VSX kept"
    else
      fail "another user's file ($plant): exit $code: $(cat "$T/out" "$T/err")"
    fi
  done
fi

echo "$failures failed"
[ $failures -eq 0 ]
