#!/usr/bin/env bash
# While decrypting, the program tells the system which pages of the
# encrypted file it will not read again. Each such call must cover only what
# was read since the previous one (widened at its start to the cached run
# the previous call ended in), so that its cost stays the same however far
# into the file it comes; together the calls cover the whole file. The
# calls are read from strace on a decrypt through the command line.
#
# Usage: read_advice_test.sh PATH_TO_VSX128
source "$(dirname "$0")/lib.sh"
e2e_program "$@"
program=$E2E_PROGRAM
e2e_require read_advice_test "strace cannot trace here" strace -o /dev/null true

e2e_folder
T=$E2E_DIR
vsx() {
  (cd "$T/work" && env -u TERM HOME="$T/home" XDG_DATA_HOME="$T/data" "$@" </dev/null)
}

# Far more than one block of the body and one cached run, and not a
# multiple of either, so that the last call comes at the file's end.
size=$(((24 << 20) + 4321))
head -c "$size" /dev/urandom >"$T/work/big.bin"
cp "$T/work/big.bin" "$T/original"
e2e_own_record Sam || exit 1
vsx "$program" encrypt --to Sam big.bin >/dev/null || exit 1
rm "$T/work/big.bin"
encrypted=$(stat -c %s "$T/work/big.VSX")
# The leak checker of a sanitizer build cannot run under ptrace.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
  vsx strace -f -y -o "$T/trace" -e trace=/fadvise "$program" decrypt big.VSX >/dev/null ||
  { echo "FAIL: decrypt under strace"; exit 1; }
cmp -s "$T/original" "$T/work/big.bin" || { echo "FAIL: decrypted file differs"; exit 1; }

# One line per call on the encrypted file: offset and length.
sed -nE 's/.*fadvise[0-9_]*\([0-9]+<.*big\.VSX>, ([0-9]+), ([0-9]+), POSIX_FADV_DONTNEED\).*/\1 \2/p' \
  "$T/trace" >"$T/calls"

# A call may reach back at most one cached run (2 MiB) before the previous
# call's end, and cover at most that and one body block (1 MiB).
if ! result=$(awk -v size="$encrypted" -v run=$((2 << 20)) -v block=$((1 << 20)) '
  {
    calls++
    start = $1; end = $2 == 0 ? size : $1 + $2
    if (start > covered) { print "gap before call " calls ": " $0; bad++ }
    if (start < covered - run) { print "call " calls " reaches back: " $0; bad++ }
    if (end - start > run + block) { print "call " calls " covers too much: " $0; bad++ }
    if (end > covered) covered = end
  }
  END {
    if (calls < size / block - 1) { print "only " calls+0 " calls"; bad++ }
    if (covered < size) { print "the calls end at " covered+0 " of " size; bad++ }
    if (bad) exit 1
  }' "$T/calls"); then
  echo "FAIL: page advice on the encrypted file"
  echo "$result"
  exit 1
fi
echo "1 passed, 0 failed"
