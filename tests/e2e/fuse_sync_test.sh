#!/usr/bin/env bash
# On a FUSE file system (sshfs, rclone, ntfs-3g, bindfs) a sync of the
# whole file system reaches no daemon, so many files in one call are made
# durable one by one there: each output gets its own fsync before it takes
# its name, and once named, before any source goes, a sync that makes the
# name durable. The syncs are counted where they land, in the daemon's own
# log (`bindfs -d`), and the program's calls are traced beside it.
#
# A folder's sync may reach nothing there: the daemon answers the first
# one with "not implemented", after which the kernel sends it none on that
# mount and calls each a success. A refused folder sync makes no name
# durable, so it does not count; what counts is the file's own fsync after
# its name, which the daemon passes on to the file below, where the new
# name changed the file's inode (or a folder sync the daemon took).
#
# Usage: fuse_sync_test.sh PATH_TO_VSX128
set -u
source "$(dirname "$0")/lib.sh"
e2e_program "$@"
program=$E2E_PROGRAM
command -v bindfs >/dev/null || { cannot_run fuse_sync_test "bindfs is not installed"; exit $?; }
command -v strace >/dev/null || { cannot_run fuse_sync_test "strace is not installed"; exit $?; }

T=$(mktemp -d "${TMPDIR:-/tmp}/vsx-fuse.XXXXXX")
unmount() { mountpoint -q "$T/mnt" && { fusermount -u "$T/mnt" 2>/dev/null || umount "$T/mnt"; }; }
trap 'unmount; rm -rf "$T"' EXIT
mkdir -p "$T/data" "$T/src" "$T/mnt"
export HOME=$T XDG_DATA_HOME=$T/data
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
"$program" key new Me >/dev/null && "$program" key | "$program" book add - >/dev/null || exit 1

failures=0
fail() {
  echo "FAIL: $1"
  failures=$((failures + 1))
}

# mount_fresh: bindfs of $T/src on $T/mnt, its log in $T/daemon.
mount_fresh() {
  unmount
  bindfs -d "$T/src" "$T/mnt" >"$T/daemon" 2>&1 &
  e2e_mounted "$T/mnt"
}
if ! mount_fresh; then
  cannot_run fuse_sync_test "bindfs cannot mount here ($(head -c 200 "$T/daemon"))"
  exit $?
fi

# The daemon's operations in order, one a line: "fsync", "fsyncdir" (one
# it carried out) or "fsyncdir refused", "name NAME" (a link or rename to
# NAME), "erase NAME" (a source unlinked, or hidden by a rename while still
# open).
daemon_steps() {
  tr -c '[:print:]\n' '\n' <"$T/daemon" | awk '
    /opcode: FSYNCDIR/ { dir[$2] = 1; next }
    /^ *unique: / && ($2 in dir) {
      print ($3 == "success," ? "fsyncdir" : "fsyncdir refused"); delete dir[$2]; next
    }
    /opcode: FSYNC / { print "fsync"; next }
    /^(link|rename) / {
      from = $2; to = $3; sub(/^\//, "", from); sub(/^\//, "", to)
      if (to ~ /^\.fuse_hidden/) { if (from !~ /^\.vsx-/) print "erase " from }
      else print "name " to
      next
    }
    /^unlink \// { f = $2; sub(/^\//, "", f); if (f !~ /^\.(fuse_hidden|vsx-)/) print "erase " f }'
}

# row NAME OUTPUTS SOURCES_GO COMMAND...: COMMAND in the mount must make
# OUTPUTS files; before the first source goes (or, when SOURCES_GO is 0,
# by the end) the daemon got one fsync for each output, each output was
# named after all of them, and after the last name either a folder sync
# that the daemon carried out or one more fsync for each output; and once
# the sources went, an fsync of each, whose inode its erasure changed.
row() {
  local name=$1 outputs=$2 sources_go=$3
  shift 3
  mount_fresh || { fail "$name: bindfs did not mount"; return; }
  rm -rf "$T/src/"*
  (cd "$T/src" && eval "$SETUP")
  (cd "$T/mnt" && strace -f -y -o "$T/trace" -e trace=fsync,syncfs,unlink,unlinkat "$@" \
    >"$T/out" 2>"$T/err")
  local code=$?
  [ $code -eq 0 ] || { fail "$name: exit $code: $(head -2 "$T/err")"; return; }
  local verdict
  verdict=$(daemon_steps | awk -v outputs="$outputs" -v go="$sources_go" '
    function durable() { return dirsync || resynced >= outputs }
    $1 == "fsync" && erased { erasures++ }
    $1 == "fsync" && !erased { if (named) resynced++; else synced++ }
    $1 == "name" && !erased {
      if (synced < outputs) { print "an output was named after " synced + 0 " of " outputs " fsyncs"; bad = 1; exit }
      named++; dirsync = 0; resynced = 0
    }
    $0 == "fsyncdir" && !erased { dirsync = 1 }
    $1 == "erase" && !erased {
      erased = 1
      if (!durable()) { print "a source went before the names were durable (" resynced + 0 " fsyncs after the last name, and no folder sync the daemon carried out)"; bad = 1; exit }
    }
    END {
      if (bad) exit
      if (synced < outputs) print "the daemon got " synced " fsyncs for " outputs " outputs"
      else if (named < outputs) print named " names for " outputs " outputs"
      else if (!durable()) print "the names were not made durable after the last one"
      else if (go && !erased) print "no source went"
      else if (go && erasures < outputs) print "the erasures were not made durable (" erasures + 0 " fsyncs after them)"
      else print "ok"
    }')
  if [ "$verdict" != ok ]; then
    fail "$name: $verdict"
  elif tr -c '[:print:]\n' '\n' <"$T/daemon" | grep -q '^rename /\.vsx-[^ ]* /\.fuse_hidden'; then
    # A name removed from a file still open is kept aside by the daemon,
    # which a crash would leave: a second copy of the output.
    fail "$name: a work name was removed while its file was open"
  elif ls -A "$T/src" | grep -q '^\.vsx-'; then
    fail "$name: a work name is left: $(ls -A "$T/src" | tr '\n' ' ')"
  elif grep -q '^[0-9]* *syncfs(' "$T/trace"; then
    fail "$name: a file system sync, which the daemon never sees"
  elif [ "$sources_go" = 1 ] && ! awk '/unlink/ && !/\.vsx-/ { u = NR } /fsync\([0-9]+<[^>]*\/mnt>/ { d = NR }
      END { exit !(u && d > u) }' "$T/trace"; then
    fail "$name: no folder sync after the sources went"
  else
    echo "PASS $name: $(daemon_steps | grep -c '^fsync$') fsyncs for $outputs outputs, $(daemon_steps | grep -c '^fsyncdir refused$') folder syncs refused"
  fi
}

SETUP='for f in a b c; do head -c 3000 /dev/urandom >$f.txt; done'
row "encrypt of three small files" 3 0 "$program" encrypt --to Me a.txt b.txt c.txt
cp "$T/src/"*.txt "$T/" 2>/dev/null
SETUP="cp '$T'/[abc].txt . && '$program' encrypt --to Me a.txt b.txt c.txt >/dev/null && rm [abc].txt"
row "decrypt of three small files" 3 1 "$program" decrypt a.VSX b.VSX c.VSX
for f in a b c; do
  cmp -s "$T/src/$f.txt" "$T/$f.txt" || fail "decrypt of three small files: $f.txt is not whole"
done
SETUP="cp '$T'/a.txt . && '$program' encrypt --to Me a.txt >/dev/null && rm a.txt"
row "decrypt -o of one file" 1 1 "$program" decrypt -o out.txt a.VSX

# A kill leaves the work file there, with no unnamed files on FUSE; once
# it is old, the next command that makes a file in that folder removes it.
mount_fresh || fail "bindfs did not mount again"
rm -rf "$T/src/"*
cp "$T/a.txt" "$T/src/" && (cd "$T/src" && "$program" encrypt --to Me a.txt >/dev/null && rm a.txt)
(cd "$T/mnt" && strace -f -o /dev/null -e inject=fsync:signal=KILL:when=1 \
  "$program" decrypt a.VSX >/dev/null 2>&1) 2>/dev/null
left=$(cd "$T/src" && ls -A | grep -c '^\.vsx-')
touch -d "-1 hour" "$T/mnt/".vsx-??????
printf 'note' >"$T/src/note.txt"
(cd "$T/mnt" && "$program" encrypt --to Me note.txt >/dev/null)
if [ "$left" -ge 1 ] && ! ls -A "$T/src" | grep -q '^\.vsx-' && [ -e "$T/src/a.VSX" ]; then
  echo "PASS a work file a kill left in a FUSE folder goes with the next command there"
else
  fail "work files: $left left by the kill, now: $(ls -A "$T/src" | tr '\n' ' ')"
fi

echo "$failures failed"
[ $failures -eq 0 ]
