#!/usr/bin/env bash
# How the command line ends its output, on each way it can go wrong:
# - standard output closed at the start (">&-"), for each command whose work
#   is to write it: exit code 19 before any work, one line saying why, and
#   nothing made or changed; for a command whose work is elsewhere
#   (book add), the work is done and its result line goes nowhere;
# - an error reported by the close of standard output (EIO injected into
#   that very close with strace): exit code 19 and one line saying why;
# - standard error closed at the start ("2>&-"): it is opened on /dev/null
#   before anything else, so no file the program opens gets descriptor 2,
#   where a message would land in it.
#
# Usage: command_line_closeout_test.sh PATH_TO_VSX128
source "$(dirname "$0")/lib.sh"
e2e_program "$@"
program=$E2E_PROGRAM
e2e_require command_line_closeout_test "strace cannot inject faults here" \
  strace -o /dev/null -e inject=close:error=EIO:when=1 true
# The leak check cannot run under strace, which every case here uses.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

e2e_folder
T=$E2E_DIR
unset TERM
# Every file of the drive and the work folder, to see that nothing changed.
state() {
  (cd "$T" && find data work -type f -exec sha256sum {} + | LC_ALL=C sort -k2)
}
FAILED=0
PASSED=0
fail() {
  echo "FAIL $*"
  FAILED=$((FAILED + 1))
}

e2e_own_record Me || exit 1
cd "$T/work" || exit 1
echo "a letter" >letter.txt
"$program" encrypt --to Me -o letter.VSX letter.txt >/dev/null || exit 1

# --- standard output closed at the start -------------------------------------
# arguments | standard input (a file in work/, or none)
while IFS='|' read -r args input; do
  read -r -a argv <<<"$args"
  before=$(state)
  "$program" "${argv[@]}" <"${input:-/dev/null}" >&- 2>"$T/err"
  rc=$?
  if [ "$rc" != 19 ]; then
    fail "$args >&-: exit code $rc, wanted 19"
  elif [ "$(wc -l <"$T/err")" != 1 ] || ! grep -q '^vsx128: standard output is closed' "$T/err"; then
    fail "$args >&-: standard error says: $(cat "$T/err")"
  elif [ "$(state)" != "$before" ]; then
    fail "$args >&-: files changed"
  else
    PASSED=$((PASSED + 1))
  fi
done <<EOF
key|
book|
book --names|
book --json|
book export|
book export --json|
info letter.VSX|
info -|letter.VSX
encrypt --to Me -|letter.txt
encrypt --to Me -o - letter.txt|
decrypt -|letter.VSX
decrypt -o - --keep letter.VSX|
encrypt --help|
--help|
--version|
EOF

# The work of book add is the record: done, its line lost on /dev/null.
"$program" book add Zed "$(printf '%064d' 0)" >&- 2>"$T/err"
rc=$?
if [ "$rc" = 0 ] && [ ! -s "$T/err" ] && "$program" book --names | grep -qx Zed; then
  PASSED=$((PASSED + 1))
else
  fail "book add >&-: exit code $rc, or no record: $(cat "$T/err")"
fi

# --- an error at the close of standard output ---------------------------------
# The calls of close in the order made: the one of descriptor 1, found in a
# plain run, is then made to fail.
strace -o "$T/closes" -e trace=close "$program" key >"$T/out" 2>&1
nth=$(grep -n '^close(1)' "$T/closes" | head -n1 | cut -d: -f1)
if [ -z "$nth" ]; then
  fail "key never closes standard output"
else
  strace -o /dev/null -e trace=close -e inject=close:error=EIO:when="$nth" \
    "$program" key >"$T/out" 2>"$T/err"
  rc=$?
  if [ "$rc" = 19 ] && grep -qx 'vsx128: write error: Input/output error' "$T/err"; then
    PASSED=$((PASSED + 1))
  else
    fail "key with EIO at the close of standard output: exit code $rc: $(cat "$T/err")"
  fi
fi

# --- standard error closed at the start ---------------------------------------
# A command that opens the drive's files and the file it encrypts, and fails
# on a missing one. Before the program starts, the loader opens (and closes)
# its libraries on the free descriptor 2; from its first own open on,
# descriptor 2 is /dev/null and no file gets it.
echo "a note" >note.txt
strace -f -o "$T/opens" -e trace=open,openat "$program" encrypt --to Me note.txt missing \
  >/dev/null 2>&-
rc=$?
own=$(sed -n '/"\/dev\/null", O_WRONLY) = 2$/,$p' "$T/opens")
if [ "$rc" = 2 ] && [ -n "$own" ] && [ "$(grep -cE '= 2$' <<<"$own")" = 1 ] && [ -e note.VSX ]; then
  PASSED=$((PASSED + 1))
else
  fail "2>&-: exit code $rc; opens from /dev/null on: $own"
fi

echo "$PASSED passed, $FAILED failed"
[ "$FAILED" -eq 0 ]
