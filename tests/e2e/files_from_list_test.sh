#!/usr/bin/env bash
# encrypt and decrypt --files0-from LIST: the files named in LIST, each
# name ended by a NUL, get what the same names given as arguments get: the
# same result lines and messages, in the same order, the same exit code and
# the same files left. Each row runs both ways, each in a fresh copy of one
# folder, and compares them; rows that have no argument form ("-" in a
# list, an empty list, a list that cannot be read) say what they expect.
# The list is read as it comes: from a file, from standard input, from a
# pipe whose writer is slow (the files read by then are done and named
# while it waits), and from a list of 20000 names under a memory limit.
#
# Usage: files_from_list_test.sh PATH_TO_VSX128
set -u
source "$(dirname "$0")/lib.sh"
e2e_program "$@"
program=$E2E_PROGRAM

e2e_folder
T=$E2E_DIR
mkdir -p "$T/start"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
vsx() { env -u TERM "$program" "$@"; }
vsx key new Me >/dev/null && vsx key | vsx book add - >/dev/null || exit 1

# The folder every row starts from: plain files, two that make the same
# .VSX (a.txt and a.bin), odd names, a folder, and .VSX files to decrypt.
cd "$T/start" || exit 1
for name in a.txt a.bin b.txt 'sp ace.txt' $'new\nline.txt' -dash.txt; do
  printf 'the file %s\n' "$name" >"$name"
done
mkdir sub && echo sub >sub/c.txt
for name in x y; do echo "$name" >"$name.dat" && vsx encrypt -r Me "$name.dat" >/dev/null; done
rm x.dat y.dat
cp x.VSX copy-of-x.VSX

FAILED=0
PASSED=0
fail() {
  echo "FAIL $1"
  FAILED=$((FAILED + 1))
}
pass() {
  echo "PASS $1"
  PASSED=$((PASSED + 1))
}

# The files of the current folder, each with its size.
state() { find . -type f -printf '%p %s\n' | LC_ALL=C sort; }

# run DIR LIST ARG...: the program in a fresh copy of the start folder,
# DIR; its exit code, output, messages and files left in DIR.out, DIR.err,
# DIR.code and DIR.state.
run() {
  local dir=$1
  shift
  rm -rf "$dir" && cp -a "$T/start" "$dir"
  (cd "$dir" && vsx "$@" >"$dir.out" 2>"$dir.err" </dev/null)
  echo $? >"$dir.code"
  (cd "$dir" && state) >"$dir.state"
}

# Rows: what they show | the names, as printf's format (\0 ends a name) |
# the command and its options | the exit code both ways.
while IFS='|' read -r what names command code; do
  [ -n "$what" ] || continue
  printf "$names" >"$T/list"
  mapfile -d '' -t argv <"$T/list"
  # shellcheck disable=SC2086
  run "$T/args" $command -- "${argv[@]}"
  # shellcheck disable=SC2086
  run "$T/listed" $command --files0-from "$T/list"
  differs=""
  for part in code out err state; do
    cmp -s "$T/args.$part" "$T/listed.$part" || differs+=" $part"
  done
  if [ -n "$differs" ]; then
    fail "$what: the list differs from the arguments in:$differs"
    diff "$T/args.err" "$T/listed.err" | sed 's/^/    /' | head -6
  elif [ "$(cat "$T/listed.code")" != "$code" ]; then
    fail "$what: exit code $(cat "$T/listed.code"), wanted $code: $(head -2 "$T/listed.err")"
  else
    pass "$what"
  fi
done <<'ROWS'
encrypt two files|a.txt\0b.txt\0|encrypt -r Me|0
the last name without its NUL|a.txt\0b.txt|encrypt -r Me|0
odd names: a blank, a line break, a leading dash, a folder's file|sp ace.txt\0new\nline.txt\0-dash.txt\0sub/c.txt\0|encrypt -r Me|0
an empty name is refused as an empty argument is, the others done|a.txt\0\0b.txt\0|encrypt -r Me|2
a missing file and a folder fail, the others done, in order|nothere\0a.txt\0sub\0b.txt\0|encrypt -r Me|2
two files that make one .VSX: the first makes it, the second is refused|a.txt\0a.bin\0|encrypt -r Me|13
one name twice: the second finds it encrypted already|b.txt\0b.txt\0|encrypt -r Me|0
a .VSX is not encrypted again, the others are|x.VSX\0a.txt\0|encrypt -r Me|11
decrypt two files, erasing them|x.VSX\0y.VSX\0|decrypt|0
decrypt --keep|x.VSX\0y.VSX|decrypt --keep|0
decrypt, one .VSX twice: the second finds it restored already|x.VSX\0./x.VSX\0|decrypt --keep|0
decrypt --force: the second replaces it|x.VSX\0./x.VSX\0copy-of-x.VSX\0|decrypt --keep --force|0
decrypt a file that is no .VSX, and one missing|a.txt\0nothere.VSX\0y.VSX\0|decrypt|11
ROWS

# expect WHAT CODE OUT ERR_PATTERN -- ARG...: a row with no argument form.
expect() {
  local what=$1 code=$2 out=$3 err=$4
  shift 5
  run "$T/listed" "$@"
  local got
  got=$(cat "$T/listed.code")
  if [ "$got" != "$code" ] || [ "$(cat "$T/listed.out")" != "$out" ] ||
    { [ -n "$err" ] && ! grep -q -- "$err" "$T/listed.err"; } ||
    { [ -z "$err" ] && [ -s "$T/listed.err" ]; }; then
    fail "$what: exit code $got, output '$(cat "$T/listed.out")', messages '$(cat "$T/listed.err")'"
  else
    pass "$what"
  fi
}

printf 'a.txt\0-\0b.txt\0' >"$T/list"
expect "'-' in a list is refused (64), the others done" 64 \
  $'a.txt -> a.VSX\nb.txt -> b.VSX' "^vsx128: -: standard input is not one of the files of --files0-from$" \
  -- encrypt -r Me --files0-from "$T/list"
long=$(head -c 131072 /dev/zero | tr '\0' a)
printf 'a.txt\0%s\0b.txt\0' "$long" >"$T/list"
expect "a name too long for any path is refused alone (3), the others done" 3 \
  $'a.txt -> a.VSX\nb.txt -> b.VSX' "^vsx128: a\{64\}: only the start of a name of 131072 bytes, longer than any path" \
  -- encrypt -r Me --files0-from "$T/list"
head -c 2000000 /dev/zero | tr '\0' a >"$T/list"
expect "two megabytes with no NUL are no list: its run-time error, nothing done" 3 "" \
  "^vsx128: Runtime error 3: path not found: .*list$" -- encrypt -r Me --files0-from "$T/list"
: >"$T/empty"
expect "an empty list does nothing" 0 "" "" -- encrypt -r Me --files0-from "$T/empty"
expect "a list that is not there: its run-time error, nothing done" 2 "" \
  "^vsx128: Runtime error 2: file not found: .*nothere.list$" -- encrypt -r Me --files0-from "$T/nothere.list"
expect "a list that is a folder: nothing done" 5 "" "Runtime error 5: " -- encrypt -r Me --files0-from "$T"
expect "files beside --files0-from: a bad command line" 64 "" "either as arguments or with --files0-from" \
  -- encrypt -r Me --files0-from "$T/list" a.txt
expect "-o with --files0-from: a bad command line" 64 "" "-o takes one input" \
  -- decrypt -o out --files0-from "$T/list"
expect "info takes no --files0-from" 64 "" "info --files0-from" -- info --files0-from "$T/list"

# The list on standard input, and through a pipe from find.
rm -rf "$T/piped" && cp -a "$T/start" "$T/piped"
(cd "$T/piped" && printf 'a.txt\0b.txt\0' | vsx encrypt -r Me --files0-from - >"$T/piped.out" 2>&1)
code=$?
(cd "$T/piped" && rm a.txt b.txt && find . -name '[ab].VSX' -print0 | LC_ALL=C sort -z |
  vsx decrypt --files0-from - >>"$T/piped.out" 2>&1)
code2=$?
if [ "$code" != 0 ] || [ "$code2" != 0 ] ||
  [ "$(cat "$T/piped.out")" != $'a.txt -> a.VSX\nb.txt -> b.VSX\n./a.VSX -> ./a.txt\n./b.VSX -> ./b.txt' ]; then
  fail "--files0-from - and find -print0: $(cat "$T/piped.out")"
else
  pass "--files0-from - from printf, and from find -print0"
fi

# A writer that is slow to give the next name: the files read by then are
# done and named while the program waits, not held until the list ends.
# The writer gives the second name only once the first file is done, or
# after two minutes, which only a program holding it until the list ends
# waits out; so a slow machine cannot make the first file late.
rm -rf "$T/slow" "$T/slow.seen" && cp -a "$T/start" "$T/slow"
first_done() { [ -f "$T/slow/a.VSX" ] && [ "$(cat "$T/slow.out")" = "a.txt -> a.VSX" ]; }
(cd "$T/slow" && {
  printf 'a.txt\0'
  for _ in $(seq 1 1200); do
    if first_done; then : >"$T/slow.seen" && break; fi
    sleep 0.1
  done
  printf 'b.txt\0'
} | vsx encrypt -r Me --files0-from - >"$T/slow.out" 2>&1)
if [ ! -e "$T/slow.seen" ] || [ "$(cat "$T/slow.out")" != $'a.txt -> a.VSX\nb.txt -> b.VSX' ]; then
  fail "a slow list: the first file was not done while the writer waited: $(cat "$T/slow.out")"
else
  pass "a slow list: the files read are done while the writer waits"
fi

# Many names, streamed: 24000 files through one list of names of 400
# bytes (10 MB of list) take no more memory than 4000 of them (both are
# groups enough to reach the largest); a list held whole, or anything kept
# per file, would show. In memory where there is a tmpfs, for speed.
# The peak of one run also holds what the threads' timing left in flight,
# a few MB more or less from run to run on a busy machine; what grows with
# the count is in every run, so each count's middle one of three is taken.
many=$(mktemp -d /dev/shm/vsx-files0.XXXXXX 2>/dev/null || mktemp -d "$T/many.XXXXXX")
trap 'rm -rf "$T" "$many"' EXIT
cd "$many" || exit 1
for ((i = 0; i < 24000; i++)); do printf "%d" "$i" >"f$i"; done
long=$(printf './%.0s' $(seq 1 200))
# peak COUNT: encrypts the first COUNT files through a list; prints the peak
# resident set in KiB, or fails.
peak() {
  rm -f ./*.VSX
  for ((i = 0; i < $1; i++)); do printf '%sf%d\0' "$long" "$i"; done >"$T/many.list"
  /usr/bin/time -f '%M' -o "$T/many.rss" "$program" encrypt -r Me --files0-from "$T/many.list" \
    >"$T/many.out" 2>"$T/many.err" || { echo "exit $?: $(head -2 "$T/many.err")" && return 1; }
  [ "$(find . -name '*.VSX' | wc -l)" = "$1" ] && [ "$(wc -l <"$T/many.out")" = "$1" ] ||
    { echo "not every file done" && return 1; }
  tail -1 "$T/many.rss"
}
# middle_peak COUNT: the middle one of three peaks of COUNT files, or fails.
middle_peak() {
  local run got peaks=()
  for run in 1 2 3; do
    got=$(peak "$1") || { echo "$got" && return 1; }
    peaks+=("$got")
  done
  printf '%s\n' "${peaks[@]}" | sort -n | sed -n 2p
}
if [ ! -x /usr/bin/time ] || grep -q __asan_init "$program"; then
  # A sanitizer's quarantine holds freed memory by design.
  echo "SKIP many names: no /usr/bin/time, or a sanitized build"
elif ! few=$(middle_peak 4000) || ! most=$(middle_peak 24000); then
  fail "many names: $few $most"
elif [ "$most" -gt $((few + 5120)) ]; then
  fail "many names: 24000 files peaked at $most KiB, 4000 at $few KiB"
else
  pass "many names: 24000 files within $most KiB, 4000 within $few KiB"
fi
cd "$T" || exit 1

echo "$PASSED passed, $FAILED failed"
[ "$FAILED" -eq 0 ]
