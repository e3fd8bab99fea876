#!/usr/bin/env bash
# The terminal is given back as it was found on every way out: a normal end
# and the fatal signals. A shell in the terminal records its modes before
# and after each run; they must be the same, with the shell's own screen
# shown again. Ctrl+\ is a key to the program, not a quit signal (Ctrl+C
# and Ctrl+Z are tried in signals_test.sh).
#
# Usage: terminal_restore_test.sh PATH_TO_VSX128
source "$(dirname "$0")/lib.sh"

[ $# -eq 1 ] || { echo "usage: $0 vsx128" >&2; exit 2; }
program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
e2e_shell_start

run_once() {
  e2e_shell_run "$program" -g
  e2e_wait_text 8 21 "About VSX 128"
}

# A normal end, with the quit key pressed on the way.
run_once
e2e_keys Escape
e2e_wait_gone 8 21 "About VSX 128"
e2e_keys 'C-\'
e2e_wait_text 6 10 "VSX : Personal Information"
e2e_keys Escape
e2e_shell_check_restored 1 "normal end"

for signal in TERM HUP INT QUIT SEGV ABRT; do
  run_once
  pid=$(e2e_shell_program_pid)
  [ -n "$pid" ] || e2e_fail "$signal: the program's process was not found"
  kill -s "$signal" "$pid"
  e2e_shell_check_restored $((128 + $(kill -l "$signal"))) "SIG$signal"
done
echo "PASS terminal_restore_test"
