#!/usr/bin/env bash
# SIGKILL at random moments while a large file is encrypted or decrypted
# and while new keys are written. A kill cannot be answered, so after each
# the world must be as before or as after a clean run (the decrypted file
# named with the .VSX still there counts as done but not tidied), once the
# next start has removed the work files of the killed run.
#
# Usage: kill_test.sh PATH_TO_VSX_SCRIPTED [RUNS_PER_COMMAND]
TOOL=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
RUNS=${2:-${VSX_KILL_RUNS:-6}}
source "$(dirname "$0")/lib.sh"

# The kill times come from $RANDOM, seeded so that a failing run can be
# repeated with VSX_KILL_SEED.
SEED=${VSX_KILL_SEED:-$(od -An -N2 -tu2 /dev/urandom | tr -d ' ')}
echo "seed $SEED (VSX_KILL_SEED=$SEED draws the same kill points, as shares of each clean run)"
RANDOM=$SEED

rel_make_worlds $((64 * 1024 * 1024)) || { echo "FAIL: the start worlds could not be made"; exit 1; }

# Milliseconds of a clean run of COMMAND from START.
clean_run_ms() {
  local w started
  w=$(rel_new_world "$1")
  started=$(date +%s%N)
  rel_run "$w" "$2"
  echo $((($(date +%s%N) - started) / 1000000))
  rm -rf "${w%/*}"
}

kill_at_random() {
  local start=$1 command=$2 outcomes=$3
  rel_golden "$start" "$command" >/dev/null
  local span
  span=$(clean_run_ms "$start" "$command")
  local run
  for ((run = 1; run <= RUNS; run++)); do
    local w args at
    w=$(rel_new_world "$start")
    IFS='|' read -r -a args <<<"$(rel_command_args "$command")"
    # Up to a tenth past the clean run's time, so that some kills come
    # after the end.
    at=$((RANDOM * (span + span / 10 + 1) / 32768))
    (cd "$w/work" && exec "$TOOL" --drive "$w/c" "${args[@]}" >"$w/../out" 2>"$w/../err") &
    local pid=$!
    sleep "$(printf '%d.%03d' $((at / 1000)) $((at % 1000)))"
    # A kill past the end: the shell has reaped the program, and its number
    # may by now be another test's.
    jobs -pr | grep -qx "$pid" && kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    REL_RC=$?
    rel_restart "$w"
    local codes="137"
    [ "$REL_RC" -ne 0 ] || codes=0
    rel_check "$command from $start, SIGKILL after ${at} of ${span} ms" "$w" "$start" "$command" \
      "$outcomes" "$codes"
    rm -rf "${w%/*}"
  done
}

kill_at_random std encrypt "before golden"
kill_at_random enc decrypt "before golden kept"
kill_at_random std newkey "before golden"
kill_at_random nokeys newkey "before golden"
kill_at_random std encrypt-cli "before golden"
kill_at_random enc decrypt-cli "before golden kept"
kill_at_random std newkey-cli "before golden"
rel_derive_changed imp std rel_add_import
kill_at_random imp import-cli "before golden"

rel_summary
