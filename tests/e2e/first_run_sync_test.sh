#!/usr/bin/env bash
# A first run makes the program's folders (drive C: and C:\vsx10 under
# XDG_DATA_HOME): each new folder's parent is synced before anything is
# made inside it, so that a power cut cannot keep a key pair and lose the
# folder it lies in.
#
# Usage: first_run_sync_test.sh PATH_TO_VSX128
set -u
source "$(dirname "$0")/lib.sh"
e2e_program "$@"
program=$E2E_PROGRAM
e2e_require first_run_sync_test "strace is not available" command -v strace
T=$(mktemp -d "${TMPDIR:-/tmp}/vsx-firstrun.XXXXXX")
trap 'rm -rf "$T"' EXIT
mkdir -p "$T/home"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
HOME=$T/home XDG_DATA_HOME=$T/data strace -f -y -qq -o "$T/trace" \
  -e trace=mkdir,mkdirat,fsync,openat "$program" key new Me >/dev/null || { echo "FAIL: key new"; exit 1; }
# For each folder made: the first fsync of its parent must come after the
# mkdir and before the first file opened for writing in it.
verdict=$(awk -v root="$T" '
  function parent(p) { sub(/\/[^\/]*$/, "", p); return p }
  /mkdir(at)?\(/ && / = 0$/ {
    p = $0; sub(/^[^"]*"/, "", p); sub(/".*/, "", p)
    if (p !~ /^\//) next
    made[p] = NR; order[++n] = p
  }
  /fsync\(/ {
    d = $0; sub(/^[^<]*</, "", d); sub(/>.*/, "", d)
    for (p in made) if (parent(p) == d && made[p] < NR && !(p in synced)) synced[p] = NR
  }
  /openat\(/ && /O_(WRONLY|RDWR|TMPFILE)/ {
    f = $0; sub(/^[^"]*"/, "", f); sub(/".*/, "", f)
    for (p in made) if (index(f, p "/") == 1 && !(p in used)) used[p] = NR
    if (/O_TMPFILE/) { for (p in made) if (f == p && !(p in used)) used[p] = NR }
  }
  END {
    if (n == 0) { print "no folder was made"; exit }
    for (i = 1; i <= n; i++) {
      p = order[i]
      if (!(p in synced)) { print "the parent of " p " was never synced"; exit }
      if ((p in used) && used[p] < synced[p]) { print "a file was made in " p " before its parent was synced"; exit }
    }
    print "ok " n
  }' "$T/trace")
case $verdict in
  ok*) echo "PASS a first run made ${verdict#ok } folders, each synced into its parent before use" ;;
  *) echo "FAIL: $verdict"; exit 1 ;;
esac
