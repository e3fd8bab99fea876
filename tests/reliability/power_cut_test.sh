#!/usr/bin/env bash
# Power cuts at every step of each command that writes. A clean run of the
# command is traced (every call that makes, writes, syncs, names or removes
# a file); tests/tools/power_cut.py replays the trace on a model of the
# world and, after each call, builds every state a power cut there could
# leave: data and names count only as far as an fsync of the file or of
# its folder made them durable, and each later change is kept or lost. At
# every state: the source or a complete .VSX or both, the .VSX or the
# complete decrypted file or both, the book as before or after and never
# torn, the key pair old or new and never split, and no other file but as
# before or as after. A world may span file systems (a tmpfs and a FUSE
# mount inside it), each of which the model syncs as its kind does.
#
# Usage: power_cut_test.sh PATH_TO_VSX_SCRIPTED
TOOL=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
source "$(dirname "$0")/lib.sh"
REPLAY="$(cd "$(dirname "$0")/../tools" && pwd)/power_cut.py"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

if ! rel_have strace || ! strace -o /dev/null -f -y -xx true 2>/dev/null || ! rel_have python3; then
  cannot_run power_cut_test "strace that can trace, or python3, is not available"
  exit $?
fi

# Files of a few writes each (the program writes a MiB at a time), so that
# a cut can come between them.
rel_make_worlds 2500000 || { echo "FAIL: the start worlds could not be made"; exit 1; }
add_others() {
  head -c 300000 /dev/urandom >"$1/work/b.txt"
  head -c 1 /dev/urandom >"$1/work/c.txt"
}
rel_derive_changed many std add_others
encrypt_many() {
  (cd "$1/work" && "$TOOL" --drive "$1/c" --cli encrypt --to Alice letter.txt b.txt c.txt \
    >/dev/null && rm letter.txt b.txt c.txt)
}
rel_derive_changed many-enc many encrypt_many

rel_derive_changed imp std rel_add_import
# A decrypt stopped after naming letter.txt, before erasing letter.VSX; an
# encrypt stopped after naming letter.VSX, before its end.
keep_restored() {
  (cd "$1/work" && "$TOOL" --drive "$1/c" --cli decrypt --keep letter.VSX >/dev/null)
}
rel_derive_changed restored enc keep_restored
keep_encrypted() {
  (cd "$1/work" && "$TOOL" --drive "$1/c" --cli encrypt --to Alice letter.txt >/dev/null)
}
rel_derive_changed sealed std keep_encrypted
# A file of 4 MiB or more syncs itself and its folder, apart from the group's
# sync of the file system, on every road: here one of 5 MiB beside a small
# one.
make_big() {
  head -c $((5 << 20)) /dev/urandom >"$1/work/letter.txt"
  head -c 1000 /dev/urandom >"$1/work/b.txt"
}
rel_derive_changed big std make_big
encrypt_big() {
  (cd "$1/work" && "$TOOL" --drive "$1/c" --cli encrypt --to Alice letter.txt b.txt \
    >/dev/null && rm letter.txt b.txt)
}
rel_derive_changed big-enc big encrypt_big

BOOK=(--changes c/vsx10/records.dat)
ENCRYPT=(--either work/letter.txt:work/letter.VSX --changes work/letter.VSX)
DECRYPT=(--either work/letter.VSX:work/letter.txt --changes work/letter.VSX --changes work/letter.txt)

# Functions that mount file systems into a case's world (its path the
# argument) before the traced run, and take them away after; none unless
# set.
WORLD_MOUNT=
WORLD_UNMOUNT=

# cut_everywhere START COMMAND RULE...: traces COMMAND from START and checks
# every cut of it against the rules.
cut_everywhere() {
  local start=$1 command=$2
  shift 2
  local w
  w=$(rel_new_world "$start")
  if [ -n "$WORLD_MOUNT" ] && ! "$WORLD_MOUNT" "$w"; then
    rel_fail "$command from $start" "the world's file systems could not be mounted"
  else
    cut_traced "$w" "$start" "$command" "$@"
  fi
  [ -z "$WORLD_UNMOUNT" ] || "$WORLD_UNMOUNT" "$w"
  rm -rf "${w%/*}"
}
cut_traced() {
  local w=$1 start=$2 command=$3
  shift 3
  local log=${w%/*}/trace
  rel_run "$w" "$command" strace -f -qq -y -xx -s 67108864 -o "$log" \
    -e trace="$(python3 "$REPLAY" --traced)" -e signal=none
  if [ "$REL_RC" -ne 0 ]; then
    rel_fail "$command from $start" "the traced run ended with exit $REL_RC" "$w/../err"
    return
  fi
  local verdict
  verdict=$(python3 "$REPLAY" --start "$REL_TMP/start-$start" --world "$w" --cwd "$w/work" \
    --trace "$log" "$@" 2>&1)
  if [ $? -eq 0 ]; then
    rel_pass "$command from $start: $verdict"
  else
    rel_fail "$command from $start" "$(head -n1 <<<"$verdict")" <(tail -n +2 <<<"$verdict")
  fi
}

cut_everywhere std encrypt "${ENCRYPT[@]}"
cut_everywhere std encrypt-cli "${ENCRYPT[@]}"
cut_everywhere enc decrypt "${DECRYPT[@]}"
cut_everywhere enc decrypt-cli "${DECRYPT[@]}"
# The same command again finishes that run: the output's name, which the
# stopped run may not have synced, is made durable before the .VSX goes
# and before an encrypt says it is done.
cut_everywhere restored decrypt-cli --unsynced work/letter.txt \
  --either work/letter.VSX:work/letter.txt --changes work/letter.VSX
cut_everywhere sealed encrypt-cli --unsynced work/letter.VSX \
  --either work/letter.txt:work/letter.VSX --changes work/letter.VSX
cut_everywhere std add "${BOOK[@]}"
cut_everywhere nobook add "${BOOK[@]}"
cut_everywhere std add-cli "${BOOK[@]}"
cut_everywhere imp import-cli "${BOOK[@]}"
cut_everywhere std delete "${BOOK[@]}"
cut_everywhere std delete-cli "${BOOK[@]}"
# The pair as the next start leaves it, which finishes a switch cut between
# its two renames.
PAIR=(--together c/vsx10/pdata.dat,c/vsx.dat --changes c/vsx10/pdata.dat --changes c/vsx.dat
  --after-start "$(printf %q "$TOOL") --drive {}/c --start-only")
cut_everywhere std newkey "${PAIR[@]}"
cut_everywhere nokeys newkey "${PAIR[@]}"
cut_everywhere std newkey-cli "${PAIR[@]}"
cut_everywhere std restore-cli "${PAIR[@]}"
# cut_in_one_call PLAIN ENCRYPTED NAME FILE...: encrypt-NAME-cli from the
# start world PLAIN and decrypt-NAME-cli from ENCRYPTED, each of the FILEs
# in one call; each file is its source or its output, whole.
cut_in_one_call() {
  local plain=$1 encrypted=$2 name=$3 f
  shift 3
  local rows=()
  for f in "$@"; do rows+=(--either "work/$f.txt:work/$f.VSX" --changes "work/$f.VSX"); done
  cut_everywhere "$plain" "encrypt-$name-cli" "${rows[@]}"
  rows=()
  for f in "$@"; do
    rows+=(--either "work/$f.VSX:work/$f.txt" --changes "work/$f.VSX" --changes "work/$f.txt")
  done
  cut_everywhere "$encrypted" "decrypt-$name-cli" "${rows[@]}"
}
cut_in_one_call many many-enc many letter b c
cut_everywhere big encrypt-cli "${ENCRYPT[@]}"
cut_everywhere big-enc decrypt-cli "${DECRYPT[@]}"
cut_in_one_call big big-enc two letter b

# The same many files on a tmpfs, whose sync of the whole file system the
# program does not trust (nor the model): each file and folder is synced
# by itself there.
if [ -d /dev/shm ] && [ "$(stat -f -c %T /dev/shm)" = tmpfs ]; then
  disk_tmp=$REL_TMP
  REL_TMP=$(mktemp -d /dev/shm/vsx-rel.XXXXXX)
  rel_make_worlds 2500000 || { echo "FAIL: the tmpfs start worlds could not be made"; exit 1; }
  rel_derive_changed many std add_others
  rel_derive_changed many-enc many encrypt_many
  cut_in_one_call many many-enc many letter b c
  rm -rf "$REL_TMP"
  REL_TMP=$disk_tmp
fi

# One call over three file systems at once: work/ on the disk, work/t a
# tmpfs and work/f a FUSE mount (bindfs) whose folder syncs reach nothing.
# Each file system's sync covers only its own files, and each is trusted
# only as far as the model trusts its kind; and a book that is a link into
# the FUSE mount is rewritten where it lies.
mount_three() {
  local w=$1
  mv "$w/work/t" "$w/work/t.files" && mkdir "$w/work/t" &&
    mount -t tmpfs -o mode=755 tmpfs "$w/work/t" 2>/dev/null &&
    cp -a "$w/work/t.files/." "$w/work/t/" && rm -rf "$w/work/t.files" &&
    mv "$w/work/f" "${w%/*}/below" && mkdir "$w/work/f" &&
    bindfs "${w%/*}/below" "$w/work/f" 2>/dev/null && mountpoint -q "$w/work/f"
}
unmount_three() {
  local m
  for m in "$1/work/f" "$1/work/t"; do
    mountpoint -q "$m" && { fusermount -u "$m" 2>/dev/null || umount "$m"; }
  done
}
add_mount_folders() {
  mkdir -p "$1/work/t" "$1/work/f"
  head -c 3000 /dev/urandom >"$1/work/t/b.txt"
  head -c 3000 /dev/urandom >"$1/work/f/c.txt"
}
encrypt_three() {
  (cd "$1/work" && "$TOOL" --drive "$1/c" --cli encrypt --to Alice letter.txt t/b.txt f/c.txt \
    >/dev/null && rm letter.txt t/b.txt f/c.txt)
}
link_book() {
  mv "$1/c/vsx10/records.dat" "$1/work/f/records.dat"
  ln -s ../../work/f/records.dat "$1/c/vsx10/records.dat"
}
probe=$(mktemp -d "$REL_TMP/probe.XXXXXX")
mkdir -p "$probe/work/t" "$probe/work/f"
if ! rel_have bindfs; then
  rel_skip "power cuts over three file systems" "bindfs is not installed"
elif ! mount_three "$probe"; then
  rel_skip_sandbox "power cuts over three file systems" "tmpfs and FUSE cannot be mounted here"
else
  unmount_three "$probe"
  rel_derive_changed fs3 std add_mount_folders
  rel_derive_changed fs3-enc fs3 encrypt_three
  rel_derive_changed linked fs3 link_book
  WORLD_MOUNT=mount_three
  WORLD_UNMOUNT=unmount_three
  cut_in_one_call fs3 fs3-enc three-fs letter t/b f/c
  cut_everywhere linked add-cli "${BOOK[@]}" --changes work/f/records.dat
  WORLD_MOUNT=
  WORLD_UNMOUNT=
fi
unmount_three "$probe"

rel_summary
