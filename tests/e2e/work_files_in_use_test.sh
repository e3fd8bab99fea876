#!/usr/bin/env bash
# A work file stays for as long as the run that makes it lives, however
# old it looks: each is aged an hour with touch -d, and another run sweeps
# its folder meanwhile. A bulk decrypt stopped (SIGSTOP) with one output
# complete, waiting for the other; a decrypt of a stream that stalls part
# way; a new key pair waiting for the drive lock, which another program
# holds. On FUSE (bindfs), where every file being made has a work name,
# and on the local file system, where the new key pair waits unnamed.
# There a work file that no run holds goes at once; on FUSE, where a lock
# may not reach another machine's run, only once it is old by the file
# system's clock, which may run behind this machine's.
#
# Usage: work_files_in_use_test.sh PATH_TO_VSX128
set -u
source "$(dirname "$0")/lib.sh"
e2e_program "$@"
program=$E2E_PROGRAM
command -v flock >/dev/null || { cannot_run work_files_in_use_test "flock is not installed"; exit $?; }

e2e_folder
T=$E2E_DIR
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
mkdir -p "$T/src" "$T/mnt"
unmount() { mountpoint -q "$T/mnt" && { fusermount -u "$T/mnt" 2>/dev/null || umount "$T/mnt"; }; }
trap 'unmount; e2e_cleanup' EXIT
failures=0
fail() {
  echo "FAIL: $1"
  failures=$((failures + 1))
}
pass() { echo "PASS $1"; }
# The work names in folder $1 (of the backing folder, where FUSE is in
# between), one a line.
work_names() { find "$1" -maxdepth 1 -name '.vsx-??????' -printf '%f\n' | sort; }
# Ages every work name in folder $1 an hour, as seen through the folder.
age_work() { find "$1" -maxdepth 1 -name '.vsx-??????' -exec touch -d '-1 hour' {} +; }
# Another run that makes a file in folder $1, and so sweeps it.
sweep_in() {
  (cd "$1" && echo note >note.txt && "$program" encrypt -q --to Me -o note.VSX --force note.txt >/dev/null) ||
    fail "the sweeping run in $1 failed"
}
# A work file in folder $1 of exactly $2 bytes, or of any size.
work_of_size() { [ -n "$(find "$1" -maxdepth 1 -name '.vsx-??????' -size "$2"c)" ]; }
any_work() { [ -n "$(work_names "$1")" ]; }
# Waits (5 s at most) until `$@` succeeds.
until_true() {
  local i
  for ((i = 0; i < 100; i++)); do
    "$@" && return 0
    sleep 0.05
  done
  return 1
}

# --- the new key pair, waiting for the drive lock --------------------------

# key_pair_waits WHERE DATA STAGED: `key new` with the drive in DATA, while
# this script holds the drive lock, must wait with STAGED work files; a
# start of another run meanwhile. WHERE names the file system.
key_pair_waits() {
  local where=$1 data=$2 c=$2/vsx128/c
  (export XDG_DATA_HOME=$data && cd "$T/work" && "$program" key new Me --yes >/dev/null) || {
    fail "$where: the first key pair could not be made"
    return
  }
  rm -f "$T/go" && mkfifo "$T/go"
  (flock 9 && read -r _ <"$T/go") 9<"$c/vsx10" &
  local holder=$!
  until_true eval '! flock -n "$c/vsx10" true' || { fail "$where: the lock was never held"; return; }
  : >"$T/err"
  (export XDG_DATA_HOME=$data && cd "$T/work" && exec "$program" key new Other --yes) \
    >"$T/out" 2>"$T/err" 9<&- &
  local maker=$!
  until_true grep -q 'still waiting' "$T/err" || fail "$where: key new did not wait for the lock"
  local staged
  staged=$( (work_names "$c" && work_names "$c/vsx10") | wc -l)
  # Where the file system has no unnamed files the two files wait under
  # work names; they stay through another start, which sweeps C:\ and
  # C:\vsx10, however old they are.
  age_work "$c"
  age_work "$c/vsx10"
  (export XDG_DATA_HOME=$data && cd "$T/work" && "$program" book --names >/dev/null 2>&1)
  local kept
  kept=$( (work_names "$c" && work_names "$c/vsx10") | wc -l)
  echo >"$T/go"
  wait $holder
  wait $maker
  local code=$?
  local user
  user=$(export XDG_DATA_HOME=$data && "$program" key | head -n1)
  local left
  left=$( (work_names "$c" && work_names "$c/vsx10") | wc -l)
  if [ $code -ne 0 ] || [ "$user" != Other ]; then
    fail "$where: key new ended with $code, the pair is $user's: $(cat "$T/err")"
  elif [ "$staged" -ne "$3" ]; then
    fail "$where: $staged work files named while the lock was waited for, not $3"
  elif [ "$kept" -ne "$staged" ] || [ "$left" -ne 0 ]; then
    fail "$where: $staged work files staged, $kept after the other start, $left at the end"
  else
    pass "$where: the new pair waited for the lock with $staged work files, kept through another start, and took its place"
  fi
}

key_pair_waits local "$T/data" 0
(cd "$T/work" && "$program" key new Me --yes >/dev/null && "$program" key | "$program" book add - >/dev/null)

# --- on FUSE ----------------------------------------------------------------

# on_fuse WHERE OPTION...: the rows on a bindfs mount made with OPTIONs.
# Without lock forwarding the kernel keeps the mount's locks itself; with
# it, bindfs passes each flock on to its own file, but its fcntl locks, all
# taken in its one process, never exclude each other.
on_fuse() {
  local where=$1
  shift
  unmount
  if ! bindfs "$@" "$T/src" "$T/mnt" 2>"$T/mount" || ! until_true mountpoint -q "$T/mnt"; then
    echo "SKIP $where: bindfs cannot mount here ($(head -c 200 "$T/mount"))"
    return
  fi
  local M=$T/mnt/work S=$T/src/work size decrypt start small_work kept code
  # Every change goes through the mount, whose caches would not see one
  # made beside it; the backing folder is only looked at.
  M=$T/mnt/work S=$T/src/work
  mkdir -p "$M"
  local XDG_DATA_HOME=$T/mnt/data
  export XDG_DATA_HOME
  key_pair_waits "$where" "$T/mnt/data" 2
  rm -f "$T/mnt/data/vsx128/c/vsx10/records.dat"
  (cd "$M" && "$program" key new Me --yes >/dev/null && "$program" key | "$program" book add - >/dev/null)

  # A bulk decrypt stopped with its small output complete, waiting for the
  # large one. The stop comes once the small one's work file is whole; a
  # run that got past that point first is tried again with a larger file.
  for size in 32 128; do
    rm -rf "${M:?}"/* "$M"/.vsx-*
    head -c 100 /dev/urandom >"$T/small" && head -c $((size << 20)) /dev/urandom >"$T/big"
    cp "$T/small" "$T/big" "$M/"
    (cd "$M" && "$program" encrypt -q --to Me small big >/dev/null && rm small big)
    (cd "$M" && exec "$program" decrypt -q small.VSX big.VSX) >"$T/out" 2>"$T/err" &
    decrypt=$!
    # No pause between looks: the small file waits only while the large
    # one is written.
    start=$SECONDS
    until work_of_size "$S" 100 || [ $((SECONDS - start)) -gt 5 ]; do :; done
    kill -STOP $decrypt
    small_work=$(find "$S" -maxdepth 1 -name '.vsx-??????' -size 100c)
    [ -n "$small_work" ] && [ ! -e "$S/small" ] && break
    kill -CONT $decrypt
    wait $decrypt
    decrypt=
  done
  if [ -z "$decrypt" ]; then
    fail "$where: stopped bulk decrypt: it was never stopped while its small output waited"
  else
    age_work "$M"
    sweep_in "$M"
    kept=$([ -e "$small_work" ] && echo yes)
    kill -CONT $decrypt
    wait $decrypt
    code=$?
    if [ -z "$kept" ] || [ $code -ne 0 ] || ! cmp -s "$S/small" "$T/small" || ! cmp -s "$S/big" "$T/big"; then
      fail "$where: stopped bulk decrypt: work file kept: ${kept:-no}; exit $code: $(cat "$T/err")"
    else
      pass "$where: a stopped bulk decrypt keeps its complete, aged work file through a sweep and ends whole"
    fi
  fi

  # A stream that stalls part way: the decrypt waits for the rest with its
  # work file open.
  rm -rf "${M:?}"/* "$M"/.vsx-*
  head -c 200000 /dev/urandom >"$T/stream.bin"
  "$program" encrypt -q --to Me -o "$T/stream.VSX" --force "$T/stream.bin" >/dev/null
  rm -f "$T/pipe" && mkfifo "$T/pipe"
  (cd "$M" && exec "$program" decrypt -o out.bin - <"$T/pipe") >"$T/out" 2>"$T/err" &
  decrypt=$!
  exec 8>"$T/pipe"
  head -c 50000 "$T/stream.VSX" >&8
  until_true any_work "$S" || fail "$where: stalled stream: no work file showed"
  age_work "$M"
  sweep_in "$M"
  kept=$(work_names "$S" | wc -l)
  tail -c +50001 "$T/stream.VSX" >&8
  exec 8>&-
  wait $decrypt
  code=$?
  if [ "$kept" -lt 1 ] || [ $code -ne 0 ] || ! cmp -s "$S/out.bin" "$T/stream.bin"; then
    fail "$where: stalled stream: $kept work files kept; exit $code: $(cat "$T/err")"
  else
    pass "$where: a decrypt of a stalled stream keeps its aged work file through a sweep and ends whole"
  fi

  # Work files that no run holds, as a killed run leaves them: a fresh one
  # stays (its run may be another machine's, whose lock this
  # one cannot see), an old one goes.
  rm -rf "${M:?}"/* "$M"/.vsx-*
  echo work >"$M/.vsx-fresh1" && echo work >"$M/.vsx-old123"
  touch -d '-1 hour' "$M/.vsx-old123"
  sweep_in "$M"
  if [ "$(work_names "$S" | tr '\n' ' ')" = ".vsx-fresh1 " ]; then
    pass "$where: a work file no run holds goes once it is old, and a fresh one stays"
  else
    fail "$where: work files no run holds: left $(work_names "$S" | tr '\n' ' ')"
  fi
}

if command -v bindfs >/dev/null; then
  on_fuse FUSE
  on_fuse "FUSE passing locks on" --multithreaded --enable-lock-forwarding
else
  echo "SKIP the rows on FUSE: bindfs is not installed"
fi

# A server whose clock is an hour behind this machine's stamps a fresh
# file an hour back: a fresh work file that no run holds (another
# machine's, say, whose lock does not reach here) must not look old. Its
# age is told by the file system's own clock: the time of a file just
# made there. (A passthrough whose clock runs behind; it has no links.)
DAEMON="$(cd "$(dirname "$0")/../tools" && pwd)/no_links_fs.py"
unmount
rm -rf "${T:?}/src" && mkdir -p "$T/src"
if ! e2e_fusepy; then
  echo "SKIP a clock behind: python3-fusepy is not installed"
elif ! { "$E2E_FUSEPY" "$DAEMON" "$T/src" "$T/mnt" --clock-behind 3600 >"$T/daemon" 2>&1 &
  e2e_mounted "$T/mnt"; }; then
  echo "SKIP a clock behind: FUSE cannot mount here ($(head -c 200 "$T/daemon"))"
else
  echo work >"$T/mnt/.vsx-fresh2" && echo work >"$T/mnt/.vsx-old456"
  touch -d '-2 hours' "$T/mnt/.vsx-old456"
  sweep_in "$T/mnt"
  if [ "$(work_names "$T/src" | tr '\n' ' ')" = ".vsx-fresh2 " ]; then
    pass "with the server's clock an hour behind, a fresh work file no run holds stays, an old one goes"
  else
    fail "a clock behind: left $(work_names "$T/src" | tr '\n' ' ')"
  fi
fi

echo "$failures failed"
[ $failures -eq 0 ]
