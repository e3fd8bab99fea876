#!/usr/bin/env bash
# SIGTERM, SIGHUP, SIGINT and the Ctrl+C key while a menu is open, while a
# dialog waits for a typed line and while a large file is being encrypted:
# each time the shell gets its terminal back usable (the same modes as
# before, echo and canonical input on, the cursor shown, the normal screen),
# and the user's files are as they were, no work file left. SIGTSTP and the
# Ctrl+Z key in the same three places stop the program with the terminal
# given back likewise; `fg` gives it the terminal again, in its own modes,
# with the whole screen painted anew, and the program goes on. Under strace,
# a wait makes no system calls and long work writes at most about 30 frames
# a second. Then a window made smaller than 80x25 during a dialog and during
# an encryption shows the notice, and made whole again shows the screen, and
# the encryption ends as usual.
#
# The shell is dash, which leaves the terminal's modes as a stopped or ended
# job left them: what the test sees is what the program did.
#
# Usage: signals_test.sh PATH_TO_VSX128
source "$(dirname "$0")/lib.sh"

[ $# -eq 1 ] || { echo "usage: $0 vsx128" >&2; exit 2; }
program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
E2E_TIMEOUT=${E2E_TIMEOUT:-20}
e2e_shell_start dash -i
program=$(e2e_program_link "$program") || e2e_fail "no link to the program"

work=$E2E_DIR/work
vsx10=$E2E_DIR/data/vsx128/c/vsx10
mkdir -p "$vsx10"
key=0110100110010110100101100110100110010110011010010110100110010110
printf 'Sam\r\n%s\r\n%s\r\n' "${key:0:32}" "${key:32}" >"$vsx10/pdata.dat"
printf 'Ann\r\n%s\r\n' "$key" >"$vsx10/records.dat"
# Large enough that encrypting it takes seconds; sparse, so it costs no disk
# until it is written out.
truncate -s 6G "$work/big.bin"

start_program() {
  e2e_shell_run "$program" -a
  e2e_wait_text 8 21 "About VSX 128"
  e2e_keys Escape
  e2e_wait_text 6 10 "VSX : Personal Information"
}

open_menu() {
  e2e_keys M-f
  e2e_wait_text 4 1 "│ New Public Key │"
}

open_file_box() {
  open_menu
  e2e_keys Down Enter
  e2e_wait_text 10 16 "Open a file to encrypt/decrypt/examine"
}

open_dialog() {
  open_file_box
  e2e_type "half a pa"
  e2e_wait_text 11 30 "half a pa"
}

open_big_file() {
  open_file_box
  e2e_type big.bin
  e2e_keys Enter
  e2e_wait_text 16 18 "No"
}

# Opens the big file and encrypts it to Ann, up to "Encrypting file...".
begin_encryption() {
  open_big_file
  e2e_keys M-e
  e2e_wait_text 4 19 "│ Encrypt file to...   │"
  e2e_keys Enter
  e2e_wait_text 3 3 "Ann"
  e2e_keys Enter
  e2e_wait_text 11 20 "║ Are you sure (Y/N) ?  ║"
  e2e_keys y
  e2e_wait_text 13 12 "Encrypting file..."
}

start_encryption() {
  begin_encryption
  e2e_wait_text 14 16 "Encrypted:"
}

check_terminal() {
  local what=$1 want=$2
  e2e_shell_check_restored "$want" "$what"
  grep -qE '(^| )echo( |$)' "$E2E_DIR/after" || e2e_fail "$what: echo is off"
  grep -qE '(^| )icanon( |$)' "$E2E_DIR/after" || e2e_fail "$what: canonical input is off"
  [ "$(e2e_tmux display-message -p -t "$E2E_SESSION" '#{cursor_flag}')" = 1 ] ||
    e2e_fail "$what: the cursor is hidden"
}

# Every entry of the drive and the work folder, with the size, mode and
# time of each file and the content of the drive's files: a work file left,
# or a file of the user's touched, shows as a difference.
files_state() {
  (cd "$E2E_DIR" && find data work -printf '%y %p\n' | LC_ALL=C sort &&
    find data work -type f -printf '%m %s %T@ %p\n' | LC_ALL=C sort &&
    find data -type f -exec sha256sum {} + | LC_ALL=C sort -k2)
}
files_state >"$E2E_DIR/files"

files_as_before() {
  local now
  now=$(files_state)
  [ "$now" = "$(cat "$E2E_DIR/files")" ] ||
    e2e_fail "$1: the files changed: $(diff "$E2E_DIR/files" <(echo "$now") | tr '\n' ' ')"
}

# Sends a signal to the program, or presses a key.
stop_by() {
  case $1 in
    Ctrl+C) e2e_keys C-c ;;
    Ctrl+Z) e2e_keys C-z ;;
    SIG*) kill -s "${1#SIG}" "$2" ;;
  esac
}

for way in SIGTERM SIGHUP SIGINT Ctrl+C; do
  signal=${way#SIG}
  [ "$way" != Ctrl+C ] || signal=INT
  for state in open_menu open_dialog start_encryption; do
    start_program
    "$state"
    pid=$(e2e_shell_program_pid)
    [ -n "$pid" ] || e2e_fail "$way in $state: the program's process was not found"
    stop_by "$way" "$pid"
    check_terminal "$way in $state" $((128 + $(kill -l "$signal")))
    files_as_before "$way in $state"
    echo "ok $way in $state"
  done
done

# --- stop and go on ------------------------------------------------------------

# The screen without the progress row, which moves during an encryption.
steady_screen() {
  e2e_screen | grep -v 'Encrypted:'
}
progress() {
  e2e_screen | grep -o 'Encrypted: *[0-9.]*%'
}
screen_as_before_stop() {
  [ "$(e2e_alternate_on)" = 1 ] && [ "$(steady_screen)" = "$(cat "$E2E_DIR/shown")" ]
}
raw_again() {
  local modes
  modes=$(e2e_pane_modes -a | tr "\n" " ")
  [[ " $modes " == *" -icanon "* && " $modes " == *" -echo "* && " $modes " == *" -isig "* ]]
}
shell_screen() {
  [ "$(e2e_alternate_on)" = 0 ]
}
progress_moved() {
  [ "$(progress)" != "$1" ]
}

# What the program does after `fg` in each place: keys reach it as keys.
# In cooked mode Esc and Alt+F would only echo as ^[ and ^[f.
go_on_open_menu() {
  e2e_keys Escape
  e2e_wait_gone 4 1 "│ New Public Key │"
  e2e_keys M-f
  e2e_wait_text 4 1 "│ New Public Key │"
}
go_on_open_dialog() {
  e2e_keys Escape
  e2e_wait_gone 11 30 "half a pa"
  e2e_type "ge"
  e2e_wait_text 11 30 "ge"
}
go_on_start_encryption() {
  e2e_until "the encryption did not go on after fg" progress_moved "$(progress)"
}

# Twice in a row: the second stop, after fg, gives the terminal back as
# the first did, and the second fg takes it again.
for way in SIGTSTP Ctrl+Z; do
  for state in open_menu open_dialog start_encryption; do
    start_program
    "$state"
    pid=$(e2e_shell_program_pid)
    [ -n "$pid" ] || e2e_fail "$way in $state: the program's process was not found"
    for round in first second; do
      what="$way in $state, the $round time"
      steady_screen >"$E2E_DIR/shown"
      stop_by "$way" "$pid"
      e2e_until "$what: the program did not stop" e2e_stopped "$pid"
      e2e_until "$what: the shell's screen did not come back" shell_screen
      [ "$(e2e_pane_modes -a)" = "$(cat "$E2E_DIR/before")" ] ||
        e2e_fail "$what: stopped, the terminal's modes are not the shell's: $(diff "$E2E_DIR/before" <(e2e_pane_modes -a) | tr '\n' ' ')"
      [ "$(e2e_tmux display-message -p -t "$E2E_SESSION" '#{cursor_flag}')" = 1 ] ||
        e2e_fail "$what: stopped, the cursor is hidden"
      stopped_screen=$(e2e_screen)
      sleep 0.3
      [ "$(e2e_screen)" = "$stopped_screen" ] || e2e_fail "$what: the screen changed while stopped"
      e2e_stopped "$pid" || e2e_fail "$what: the program went on by itself"

      e2e_type "fg"
      e2e_keys Enter
      e2e_until "$what: the screen was not painted whole again after fg" screen_as_before_stop
      e2e_until "$what: the terminal is not in the program's modes after fg" raw_again
      "go_on_$state"
    done

    e2e_keys C-c
    check_terminal "$way in $state, twice, then fg and Ctrl+C" 130
    files_as_before "$way in $state, twice, then fg and Ctrl+C"
    echo "ok $way in $state, twice, then fg"
  done
done

# --- Ctrl+C ends a script around the program too --------------------------------

# A script runs the program, then a command after it. Ctrl+C, in the full
# screen (a key the program turns into SIGINT for its group) or during a
# command-line encryption (the terminal's own SIGINT), must end the script
# there: the program ends by the signal itself, so that the shell, which
# got it too, sees its child killed by it and stops. bash goes on after a
# child that exited with a code, even 130; dash stops either way.
went_on=$E2E_DIR/went_on
line_progress() {
  e2e_screen | grep -q '%'
}
for wrapper in bash sh; do
  for mode in screens command-line; do
    what="Ctrl+C in the $mode, in a $wrapper script"
    rm -f "$went_on"
    if [ "$mode" = screens ]; then
      e2e_shell_run "$wrapper -c \"$program; echo after >$went_on\"" -a
      e2e_wait_text 8 21 "About VSX 128"
      e2e_keys Escape
      # Ctrl+C right behind Esc would make one key with it.
      e2e_wait_gone 8 21 "About VSX 128"
    else
      e2e_shell_run "$wrapper -c \"$program encrypt --to Ann $work/big.bin; echo after >$went_on\"" -a
      e2e_until "$what: no progress line" line_progress
    fi
    e2e_keys C-c
    check_terminal "$what" 130
    [ ! -e "$went_on" ] || e2e_fail "$what: the script went on after the program"
    files_as_before "$what"
    echo "ok $what"
  done
done

# --- frames and waits, seen in the system calls ----------------------------------

# The program under strace: a wait blocks in one call, and long work shows
# its progress at most about 30 times a second, one write a frame. The
# least gap between two frames, in milliseconds, and the number of frames.
frame_gaps() {
  local trace=$1 tty_fd=$2 from=$3 to=$4
  awk -v fd="$tty_fd" -v from="$from" -v to="$to" '
    $1 >= from && $1 < to && index($2, "write(" fd ",") == 1 {
      if (n > 0 && (least == "" || $1 - last < least)) least = $1 - last
      last = $1; n++ }
    END { printf "%d %d\n", least == "" ? 1000 : least * 1000, n }' "$trace"
}
# True when the trace did not grow for a fifth of a second.
trace_quiet() {
  local size
  size=$(stat -c %s "$1")
  sleep 0.2
  [ "$(stat -c %s "$1")" = "$size" ]
}
# The numbers of poll and ppoll on this machine.
poll_calls=$(printf '#include <sys/syscall.h>\nSYS_poll SYS_ppoll\n' | cpp -P - 2>/dev/null | tail -n1)
# True while process PID sleeps in one of those calls.
asleep_in_poll() {
  local call
  e2e_asleep "$1" && read -r call _ <"/proc/$1/syscall" 2>/dev/null &&
    [[ " $poll_calls " == *" $call "* ]]
}
# True once the traced program sleeps in its wait and the trace has been
# quiet: a program held back past the fifth of a second (a busy machine)
# would otherwise still be making the calls that bring it there.
settled() {
  asleep_in_poll "$2" && trace_quiet "$1"
}
calls_between() {
  awk -v from="$1" -v to="$2" '$1 >= from && $1 < to' "$3" | wc -l
}
if command -v strace >/dev/null; then
  trace=$E2E_DIR/trace
  e2e_shell_run "strace -o $trace -ttt -e trace=openat,read,write,poll,ppoll,select,pselect6,nanosleep,clock_nanosleep $program" -a
  e2e_wait_text 8 21 "About VSX 128"
  tty_fd=$(grep -m1 '"/dev/tty"' "$trace" | sed 's/.*= //')
  [ -n "$tty_fd" ] || e2e_fail "under strace: the open of /dev/tty was not traced"
  e2e_keys Escape
  e2e_wait_text 6 10 "VSX : Personal Information"
  open_menu
  traced=$(ps -o pid= --ppid "$(e2e_shell_program_pid)" | tr -d ' ')
  e2e_until "under strace: the program did not settle in the menu" settled "$trace" "$traced"
  idle_from=$(date +%s.%N)
  sleep 0.5
  idle_to=$(date +%s.%N)
  e2e_keys Escape
  e2e_wait_gone 4 1 "│ New Public Key │"
  start_encryption
  work_from=$(date +%s.%N)
  # Thirty frames, or three seconds if fewer come.
  deadline=$(($(date +%s%N) + 3000000000))
  until [ "$(frame_gaps "$trace" "$tty_fd" "$work_from" 9e9 | cut -d' ' -f2)" -ge 30 ] ||
    [ "$(date +%s%N)" -ge "$deadline" ]; do
    sleep 0.05
  done
  work_to=$(date +%s.%N)
  work_seconds=$(awk -v from="$work_from" -v to="$work_to" 'BEGIN { printf "%.1f", to - from }')
  e2e_keys C-c
  e2e_until "under strace: the shell did not come back" test -s "$E2E_DIR/after"
  files_as_before "under strace"
  idle_calls=$(calls_between "$idle_from" "$idle_to" "$trace")
  [ "$idle_calls" -eq 0 ] ||
    e2e_fail "under strace: $idle_calls system calls during half a second of waiting"
  # The call that spanned the wait (strace stamps a call when it starts)
  # had no time limit: the program could not have woken by itself, however
  # long the wait.
  waited=$(awk -v to="$idle_to" '$1 < to { line = $0 } END { print line }' "$trace")
  [[ "$waited" =~ \ (poll\(.*,\ -1\)|ppoll\(.*,\ NULL,\ ) ]] ||
    e2e_fail "under strace: the wait was no poll without a time limit: $waited"
  read -r least frames < <(frame_gaps "$trace" "$tty_fd" "$work_from" "$work_to")
  # A frame is due 33 ms after the last one ended; strace's own delays may
  # take a little off what it sees.
  [ "$least" -ge 25 ] || e2e_fail "under strace: two frames $least ms apart during an encryption"
  [ "$frames" -ge 10 ] || e2e_fail "under strace: only $frames frames in $work_seconds seconds of an encryption"
  echo "ok under strace: no calls while waiting; $frames frames in $work_seconds s of an encryption, $least ms apart or more"
else
  cannot_run "signals_test, frames and waits" "strace is not installed" || exit 1
fi

# Too small and back, in a dialog: the notice, then the dialog as it was.
start_program
open_dialog
e2e_resize 60 20
e2e_wait_text 1 0 "enlarge"
e2e_resize 80 25
e2e_wait_text 10 16 "Open a file to encrypt/decrypt/examine"
e2e_wait_text 11 30 "half a pa"
e2e_wait_text 6 10 "VSX : Personal Information"
echo "ok resized in a dialog"

# And during an encryption, which goes on and ends as usual.
e2e_keys Enter
e2e_wait_gone 10 16 "Open a file to encrypt/decrypt/examine"
truncate -s 300M "$work/big.bin"
begin_encryption
e2e_resize 79 25
e2e_wait_text 1 0 "enlarge"
e2e_resize 80 25
e2e_wait_text 5 10 "╔══════ Encrypting File ═══"
e2e_wait_text 15 12 "--------->  FILE DONE ENCRYPTING."
e2e_wait_text 14 16 "Encrypted:  100.00%"
e2e_keys x
e2e_wait_text 15 18 big.VSX
e2e_keys Escape
check_terminal "after the resizes" 1
[ "$(stat -c %s "$work/big.VSX")" -gt $((300 * 1024 * 1024)) ] ||
  e2e_fail "the encrypted file is not whole"
echo "ok resized during an encryption"
echo "PASS signals_test"
