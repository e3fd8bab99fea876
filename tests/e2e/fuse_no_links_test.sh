#!/usr/bin/env bash
# On a file system with neither a rename that never replaces nor hard links
# (cloud-style FUSE mounts), every command still makes its new files, by
# claiming each name with an empty file made only if the name is free and
# renaming the finished file over it; and it still never replaces a file it
# was not told to. The mount is tests/tools/no_links_fs.py, a passthrough
# whose link() is refused; the files are read back from the folder below it.
#
# Usage: fuse_no_links_test.sh PATH_TO_VSX128
set -u
source "$(dirname "$0")/lib.sh"
e2e_program "$@"
program=$E2E_PROGRAM
DAEMON="$(cd "$(dirname "$0")/../tools" && pwd)/no_links_fs.py"
e2e_fusepy || { cannot_run fuse_no_links_test "python3-fusepy is not installed"; exit $?; }
python=$E2E_FUSEPY
command -v strace >/dev/null || { cannot_run fuse_no_links_test "strace is not installed"; exit $?; }

e2e_folder
T=$E2E_DIR
B=$T/below
M=$T/mnt
mkdir -p "$B" "$M"
unmount() { mountpoint -q "$M" && { fusermount -u "$M" 2>/dev/null || umount "$M"; }; }
trap 'unmount; rm -rf "$T"' EXIT
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# mount_fresh [OPTION...]: the daemon over an empty $B, with its options.
mount_fresh() {
  unmount
  rm -rf "$B" && mkdir -p "$B"
  "$python" "$DAEMON" "$B" "$M" "$@" >"$T/daemon" 2>&1 &
  e2e_mounted "$M"
}
if ! mount_fresh; then
  cannot_run fuse_no_links_test "FUSE cannot mount here ($(head -c 200 "$T/daemon"))"
  exit $?
fi
echo x >"$M/probe"
if ln "$M/probe" "$M/probe2" 2>/dev/null; then
  echo "FAIL: the mount gave a hard link, so it tests nothing"
  exit 1
fi

failures=0
fail() {
  echo "FAIL $1"
  failures=$((failures + 1))
}
vsx() { (cd "$M" && eval "$1" >"$T/out" 2>"$T/err"); }
# Neither a work file nor a claim is left below the mount.
leftovers() {
  (cd "$B" && find . -name '.vsx-*' -o -type f -perm 0000 -size 0 | sed 's|^\./||' | tr '\n' ' ')
}
head -c 5000 /dev/urandom >"$T/a.txt"
"$program" key new Me >/dev/null && "$program" key | "$program" book add - >/dev/null || exit 1

# row NAME SETUP COMMAND EXIT CHECK [OPTION...]: on a fresh mount (with the
# daemon's OPTIONs), SETUP in $B, then COMMAND in the mount must exit EXIT,
# and CHECK (in $B) hold, with nothing of the program's left behind (but
# what SETUP planted).
row() {
  local name=$1 setup=$2 command=$3 want=$4 check=$5
  shift 5
  mount_fresh "$@" || { fail "$name: the mount failed"; return; }
  cp "$T/a.txt" "$B/a.txt"
  (cd "$B" && eval "$setup")
  local planted
  planted=$(leftovers)
  vsx "$command"
  local code=$? left
  left=$(leftovers)
  [ "$left" != "$planted" ] || left=
  if [ "$code" != "$want" ]; then
    fail "$name: exit $code, wanted $want: $(head -c 300 "$T/err")"
  elif ! (cd "$B" && eval "$check"); then
    fail "$name: $check does not hold: $(ls -la "$B" | tail -n +2 | tr '\n' ';')"
  elif [ -n "$left" ]; then
    fail "$name: left $left"
  else
    echo "PASS $name"
  fi
}
restores() { rm -f "$T/back.txt" && "$program" decrypt --keep -o "$T/back.txt" "$1" >/dev/null && cmp -s "$T/back.txt" "$T/a.txt"; }
as_vsx='"$program" encrypt --to Me a.txt >/dev/null && rm a.txt'
p='"$program"'

row "encrypt" '' "$p encrypt --to Me a.txt" 0 'restores a.VSX && cmp -s a.txt "$T/a.txt"'
row "encrypt -o" '' "$p encrypt --to Me -o sent.VSX a.txt" 0 'restores sent.VSX'
row "decrypt" "$as_vsx" "$p decrypt a.VSX" 0 'cmp -s a.txt "$T/a.txt" && [ ! -e a.VSX ]'
row "decrypt -o" "$as_vsx" "$p decrypt -o out.txt a.VSX" 0 'cmp -s out.txt "$T/a.txt" && [ ! -e a.VSX ]'
row "the first book add" '' \
  "export XDG_DATA_HOME=\$M/data && $p key new You >/dev/null && $p key | $p book add -" \
  0 'grep -q "^You.\?$" data/vsx128/c/vsx10/records.dat'
row "a name taken is refused, the file there kept" 'echo mine >sent.VSX' \
  "$p encrypt --to Me -o sent.VSX a.txt" 13 '[ "$(cat sent.VSX)" = mine ]'
row "an empty file of the user's is no claim" 'touch -d "-1 hour" a.VSX' \
  "$p encrypt --to Me a.txt" 13 '[ -f a.VSX ] && [ ! -s a.VSX ]'
# The daemon renames a file over the claim the moment it is made.
row "a file renamed over the claim is kept, and the name refused" 'echo theirs >planted' \
  "$p encrypt --to Me a.txt" 13 '[ "$(cat a.VSX)" = theirs ] && [ ! -e planted ]' --plant a.VSX=planted
# A server whose clock is an hour behind stamps a claim made this moment
# an hour before this machine's time: its age is told by the server's
# clock, so it is still refused.
row "a fresh claim under a server clock an hour behind is refused" ': >a.VSX && chmod 0 a.VSX' \
  "$p encrypt --to Me a.txt" 13 '[ "$(stat -c "%a %s" a.VSX)" = "0 0" ]' --clock-behind 3600
row "where a rename over a claim is refused too, the cause is named" '' \
  "$p encrypt --to Me a.txt" 5 '[ ! -e a.VSX ] && grep -q "no safe way to name a new file" "$T/err"' \
  --no-replacing-rename

# A stop between the claim and the rename: the name holds an empty file
# with no permission bits, and the work file is there. A rerun at once
# refuses the name (the claim may be a run's that is still going); once
# the claim is as old as a work file that is swept, a rerun takes the name
# and the work file goes.
mount_fresh || fail "the mount for the stop failed"
cp "$T/a.txt" "$B/a.txt"
(cd "$M" && strace -f -o /dev/null -e inject=renameat:signal=KILL:when=1 \
  "$program" encrypt --to Me a.txt >/dev/null 2>&1) 2>/dev/null
claim=$(stat -c '%a %s' "$B/a.VSX" 2>/dev/null)
work=$(cd "$B" && ls -A | grep -c '^\.vsx-')
vsx "$p encrypt --to Me a.txt"
young=$?
touch -d '-1 hour' "$B/a.VSX" "$B"/.vsx-*
vsx "$p encrypt --to Me a.txt"
old=$?
if [ "$claim" != "0 0" ] || [ "$work" != 1 ]; then
  fail "a stop between claim and rename left '$claim' under the name and $work work files"
elif [ "$young" != 13 ]; then
  fail "a rerun at once took a claim that may be another run's: exit $young"
elif [ "$old" != 0 ] || ! (cd "$B" && restores a.VSX) || [ -n "$(leftovers)" ]; then
  fail "a rerun after the claim aged: exit $old, left: $(leftovers)"
else
  echo "PASS a stop between claim and rename: the claim is refused while young, then taken"
fi

echo "$failures failed"
[ $failures -eq 0 ]
