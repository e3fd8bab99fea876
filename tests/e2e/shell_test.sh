#!/usr/bin/env bash
# The shell on a real terminal: start-up to the About box, the four menus,
# Open file and its statistics box, Close file, a terminal made too small
# and large again, the CPU while waiting, and the exit line and code.
#
# Usage: shell_test.sh PATH_TO_VSX128
source "$(dirname "$0")/lib.sh"

[ $# -eq 1 ] || { echo "usage: $0 vsx128" >&2; exit 2; }
e2e_start "$1"
letter="$E2E_DIR/work/letter.txt"
printf 'Dear associate,\n' >"$letter"

# Start-up: the About box over the main screen.
e2e_wait_text 8 21 "About VSX 128"
e2e_wait_text 15 21 "PRESS ESCAPE TO RETURN TO MAIN SCREEN"
e2e_wait_text 1 1 "Lanternfish Software, VSX 128 Version 1.0,  1997"

e2e_keys Escape
e2e_wait_gone 8 21 "About VSX 128"
e2e_wait_text 6 10 "VSX : Personal Information"

# Waiting on the main screen costs no CPU: once asleep, the program uses
# under 1% of a second and does not wake once in it, so that no wait with a
# time limit shorter than that hides behind a low figure.
ticks_per_second=$(getconf CLK_TCK)
pid=$(e2e_program_pid)
e2e_until "the program did not fall asleep on the main screen" e2e_asleep "$pid"
before=$(e2e_cpu_ticks)
woken=$(e2e_switches "$pid")
sleep 1
used=$(($(e2e_cpu_ticks) - before))
[ $((used * 100)) -lt "$ticks_per_second" ] ||
  e2e_fail "waiting used $used of $ticks_per_second clock ticks"
[ "$(e2e_switches "$pid")" = "$woken" ] || e2e_fail "the program woke while waiting"

# Alt+F and then the ring of menus to the right and back.
e2e_keys M-f
e2e_wait_text 4 1 "│ New Public Key │"
e2e_wait_text 6 1 "│ Open file      │"
e2e_wait_text 9 1 "│ Exit           │"
e2e_keys Right
e2e_wait_text 4 10 "│ Add a record...    │"
e2e_wait_text 5 10 "│ Delete a record... │"
e2e_keys Right
e2e_wait_text 4 19 "│ Encrypt file to...   │"
e2e_wait_text 5 19 "│ Decrypt file from... │"
e2e_keys Right
e2e_wait_text 4 39 "│ Contents       │"
e2e_wait_text 5 39 "│ About VSX128   │"
e2e_keys Left
e2e_wait_text 4 19 "│ Encrypt file to...   │"
e2e_keys Left
e2e_wait_text 4 10 "│ Add a record...    │"
e2e_keys Left
e2e_wait_text 4 1 "│ New Public Key │"
e2e_keys Escape
e2e_wait_gone 4 1 "│ New Public Key │"

# Too small a terminal shows only a notice, and the screen comes back
# whole once the terminal is large enough again.
e2e_resize 70 20
e2e_wait_text 1 0 "enlarge"
e2e_resize 80 25
e2e_wait_text 1 1 "Lanternfish Software, VSX 128 Version 1.0,  1997"
e2e_wait_text 6 10 "VSX : Personal Information"

# File > Open file with a typed path, then its statistics.
e2e_keys M-f
e2e_wait_text 4 1 "│ New Public Key │"
e2e_keys Down Enter
e2e_wait_text 10 16 "Open a file to encrypt/decrypt/examine"
e2e_type letter.txt
e2e_keys Enter
e2e_wait_text 14 11 "Open File:  Statistics"
e2e_wait_text 15 18 letter.txt
e2e_wait_text 16 18 "No"

# File > Close file takes the statistics box away.
e2e_keys M-f
e2e_wait_text 4 1 "│ New Public Key │"
e2e_keys Down Down Enter
e2e_wait_gone 14 11 "Open File:  Statistics"

# Esc on the main screen ends the program: code 1, the exit line left on the
# terminal's own screen.
e2e_keys Escape
code=$(e2e_exit_code)
[ "$code" = "1" ] || e2e_fail "exit code $code, not 1"
[ "$(e2e_alternate_on)" = "0" ] || e2e_fail "the alternate screen is still shown"
e2e_transcript | grep -qx "Lanternfish Software  VSX 128 Version 1.0" ||
  e2e_fail "no exit line after the program ended"
echo "PASS shell_test"
