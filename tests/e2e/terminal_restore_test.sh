#!/usr/bin/env bash
# The terminal is given back as it was found on every way out: a normal end,
# the fatal signals and a start-up that fails. A shell in the terminal
# records its modes before and after each run; they must be the same, with
# the shell's own screen shown again. Ctrl+\ is a key to the program, not a
# quit signal (Ctrl+C and Ctrl+Z are tried in signals_test.sh).
#
# Usage: terminal_restore_test.sh PATH_TO_VSX128
source "$(dirname "$0")/lib.sh"

[ $# -eq 1 ] || { echo "usage: $0 vsx128" >&2; exit 2; }
program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
e2e_shell_start
program=$(e2e_program_link "$program") || e2e_fail "no link to the program"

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
# Start-up environments. A terminal that cannot show a full screen is
# refused before anything is written to it; a drive that cannot be made is a
# run-time error whose line names the host folder; a relative XDG_DATA_HOME
# is ignored, as the base-directory rules say. Each case: its name, the
# environment (env's arguments), the exit status and the one line on
# standard error (none for a normal end); standard output stays empty but
# for a normal end.
mkdir -p "$E2E_DIR/blocked/vsx128/c"
printf 'not a folder\n' >"$E2E_DIR/data-file"
printf 'not a folder\n' >"$E2E_DIR/blocked/vsx128/c/vsx10"
while IFS='|' read -r name environment want line; do
  e2e_shell_run "env $environment $program >$E2E_DIR/out 2>$E2E_DIR/err" -g
  if [ "$want" = 1 ]; then
    e2e_wait_text 8 21 "About VSX 128"
    e2e_keys Escape
    e2e_wait_gone 8 21 "About VSX 128"
    e2e_keys Escape
  fi
  e2e_shell_check_restored "$want" "$name"
  err=$(cat "$E2E_DIR/err")
  [ "$err" = "$line" ] || e2e_fail "$name: standard error is \"$err\", not \"$line\""
  lines=1
  [ -n "$line" ] || lines=0
  [ "$(wc -l <"$E2E_DIR/err")" -eq "$lines" ] || e2e_fail "$name: standard error is not $lines line(s)"
  [ "$want" = 1 ] || [ ! -s "$E2E_DIR/out" ] || e2e_fail "$name: standard output is not empty"
  echo "ok $name"
done <<CASES
TERM unset|-u TERM|2|vsx128: TERM is not set; the program needs a full-screen terminal
TERM empty|TERM=|2|vsx128: TERM is not set; the program needs a full-screen terminal
TERM dumb|TERM=dumb|2|vsx128: TERM is dumb; the program needs a full-screen terminal
XDG_DATA_HOME a file|XDG_DATA_HOME=$E2E_DIR/data-file|3|Runtime error 3: path not found: c:\\ ($E2E_DIR/data-file/vsx128/c)
c:\\vsx10 a file|XDG_DATA_HOME=$E2E_DIR/blocked|3|Runtime error 3: path not found: c:\\vsx10 ($E2E_DIR/blocked/vsx128/c/vsx10)
relative XDG_DATA_HOME|XDG_DATA_HOME=relative/data|1|
CASES

# The relative XDG_DATA_HOME put drive C: in the home folder's default place
# and made nothing under the current folder.
[ -d "$E2E_DIR/home/.local/share/vsx128/c/vsx10" ] ||
  e2e_fail "relative XDG_DATA_HOME: drive C: is not under \$HOME/.local/share"
[ ! -e "$E2E_DIR/work/relative" ] ||
  e2e_fail "relative XDG_DATA_HOME: a folder was made under the current folder"
echo "PASS terminal_restore_test"
