#!/usr/bin/env bash
# The terminal is given back as it was found on every way out: a normal end
# and the fatal signals. A shell in the terminal records its modes before
# and after each run; they must be the same, with the shell's own screen
# shown again. Ctrl+C and Ctrl+\ are keys to the program, not signals.
#
# Usage: terminal_restore_test.sh PATH_TO_VSX128
source "$(dirname "$0")/lib.sh"

[ $# -eq 1 ] || { echo "usage: $0 vsx128" >&2; exit 2; }
program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
e2e_start bash --norc --noprofile -i
shell=$(e2e_program_pid)
e2e_type "ulimit -c 0"
e2e_keys Enter

run_once() {
  rm -f "$E2E_DIR/before" "$E2E_DIR/after" "$E2E_DIR/status"
  # An interactive shell would drop the rest of the line after a program
  # that died of SIGINT, so a plain sh runs it.
  e2e_type "clear; sh -c 'stty -g >$E2E_DIR/before; $program; echo \$? >$E2E_DIR/status; stty -g >$E2E_DIR/after'"
  e2e_keys Enter
  e2e_wait_text 8 21 "About VSX 128"
}

after_run() {
  local want=$1 what=$2
  e2e_until "$what: the shell did not come back" test -s "$E2E_DIR/after"
  local status
  status=$(cat "$E2E_DIR/status")
  [ "$status" = "$want" ] || e2e_fail "$what: exit status $status, not $want"
  cmp -s "$E2E_DIR/before" "$E2E_DIR/after" ||
    e2e_fail "$what: terminal modes $(cat "$E2E_DIR/after"), were $(cat "$E2E_DIR/before")"
  [ "$(e2e_alternate_on)" = "0" ] || e2e_fail "$what: the alternate screen is still shown"
}

# A normal end, with the interrupt and quit keys pressed on the way.
run_once
e2e_keys Escape
e2e_wait_gone 8 21 "About VSX 128"
e2e_keys C-c 'C-\'
e2e_wait_text 6 10 "VSX : Personal Information"
e2e_keys Escape
after_run 1 "normal end"

for signal in TERM HUP INT QUIT SEGV ABRT; do
  run_once
  wrapper=$(ps -o pid= --ppid "$shell" | tr -d ' ')
  pid=$(ps -o pid= --ppid "$wrapper" | tr -d ' ')
  [ -n "$pid" ] || e2e_fail "$signal: the program's process was not found"
  kill -s "$signal" "$pid"
  after_run $((128 + $(kill -l "$signal"))) "SIG$signal"
done
echo "PASS terminal_restore_test"
