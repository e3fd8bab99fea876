#!/usr/bin/env bash
# Random kills of bulk decrypts on FUSE (bindfs), where every file being
# made has a work name, while another process sweeps the same folder over
# and over, each work file there aged an hour before each sweep: only the
# locks tell a living run's work files from a killed one's. After each
# kill every source is there, as its .VSX or as its whole restored file;
# no file is torn; and the work files the kills left are all gone after
# the sweeps.
#
# Usage: sweep_kill_test.sh PATH_TO_VSX128
#   VSX_SWEEP_KILLS=N   kills (20 by default)
#   VSX_KILL_SEED=S     repeats the kill points of an earlier run
set -u
source "$(dirname "$0")/lib.sh"
e2e_program "$@"
program=$E2E_PROGRAM
kills=${VSX_SWEEP_KILLS:-20}
seed=${VSX_KILL_SEED:-$$}
command -v bindfs >/dev/null || { cannot_run sweep_kill_test "bindfs is not installed"; exit $?; }

e2e_folder
T=$E2E_DIR
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
mkdir -p "$T/src" "$T/mnt" "$T/orig" "$T/stash"
unmount() { mountpoint -q "$T/mnt" && { fusermount -u "$T/mnt" 2>/dev/null || umount "$T/mnt"; }; }
trap 'touch "$T/stop"; wait; unmount; e2e_cleanup' EXIT
if ! bindfs "$T/src" "$T/mnt" 2>"$T/mount"; then
  cannot_run sweep_kill_test "bindfs cannot mount here ($(head -c 200 "$T/mount"))"
  exit $?
fi
e2e_own_record Me || exit 1
# Every change goes through the mount; the backing folder is only read.
M=$T/mnt

files=(tiny small medium large)
sizes=(100 30000 1000000 6000000)
for i in "${!files[@]}"; do
  head -c "${sizes[$i]}" /dev/urandom >"$T/orig/${files[$i]}"
  cp "$T/orig/${files[$i]}" "$T/stash/"
done
(cd "$T/stash" && "$program" encrypt -q --to Me "${files[@]}" >/dev/null && rm "${files[@]}") || exit 1
vsx_names=("${files[@]/%/.VSX}")

# A fresh round: the sources in place, no restored file.
lay_out() {
  local f
  for f in "${files[@]}"; do rm -f "$M/$f"; done
  for f in "${vsx_names[@]}"; do cp "$T/stash/$f" "$M/$f"; done
}
work_names() { find "$T/src" -maxdepth 1 -name '.vsx-??????' -printf '%f\n'; }

# The sweeper: every work file aged, then a run that makes a file in the
# folder, and so sweeps it; again and again until told to stop.
echo note >"$M/note.txt"
(
  sweeps=0
  until [ -e "$T/stop" ]; do
    find "$M" -maxdepth 1 -name '.vsx-??????' -exec touch -d '-1 hour' {} + 2>/dev/null
    (cd "$M" && "$program" encrypt -q --to Me -o note.VSX --force note.txt >/dev/null 2>&1)
    sweeps=$((sweeps + 1))
  done
  echo $sweeps >"$T/sweeps"
) &

# A clean run's time, for the kill points.
lay_out
start=$(date +%s%N)
(cd "$M" && "$program" decrypt -q "${vsx_names[@]}" >/dev/null) || { echo "FAIL: the clean run failed"; exit 1; }
clean_ms=$((($(date +%s%N) - start) / 1000000 + 1))

RANDOM=$seed
lost=0 torn=0 failures=0
: >"$T/left"
for ((k = 1; k <= kills; k++)); do
  lay_out
  at=$((RANDOM * (clean_ms + clean_ms / 10) / 32768))
  (cd "$M" && exec "$program" decrypt -q "${vsx_names[@]}") >/dev/null 2>&1 &
  decrypt=$!
  sleep "$(printf '%d.%03d' $((at / 1000)) $((at % 1000)))"
  # A kill past the end: the shell has reaped the program, and its number
  # may by now be another test's.
  jobs -pr | grep -qx "$decrypt" && kill -KILL "$decrypt" 2>/dev/null
  wait $decrypt 2>/dev/null
  for f in "${files[@]}"; do
    if [ -e "$T/src/$f" ] && ! cmp -s "$T/src/$f" "$T/orig/$f"; then
      torn=$((torn + 1))
      echo "FAIL: kill $k at $at ms: $f is not the file that was encrypted"
    elif [ ! -e "$T/src/$f.VSX" ] && [ ! -e "$T/src/$f" ]; then
      lost=$((lost + 1))
      echo "FAIL: kill $k at $at ms: $f and $f.VSX are both gone"
    fi
  done
  work_names >>"$T/left"
done

touch "$T/stop"
wait
sweeps=$(cat "$T/sweeps")
find "$M" -maxdepth 1 -name '.vsx-??????' -exec touch -d '-1 hour' {} +
(cd "$M" && "$program" encrypt -q --to Me -o note.VSX --force note.txt >/dev/null)
remaining=$(work_names | wc -l)
left=$(sort -u "$T/left" | wc -l)
echo "$kills kills beside $sweeps sweeps (seed $seed, clean run $clean_ms ms):" \
  "$lost sources lost, $torn files torn, $left work files seen after the kills, $remaining left at the end"
[ "$remaining" -eq 0 ] || { echo "FAIL: $remaining work files no sweep took"; failures=1; }
[ $((lost + torn + failures)) -eq 0 ]
