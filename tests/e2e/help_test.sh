#!/usr/bin/env bash
# The online help on a real terminal: Help > Contents opens on the first
# topic, Down and Up step through the ring and wrap, a long topic leaves
# nothing behind in a shorter one, and Esc goes back to the main screen.
#
# Usage: help_test.sh PATH_TO_VSX128
source "$(dirname "$0")/lib.sh"

[ $# -eq 1 ] || { echo "usage: $0 vsx128" >&2; exit 2; }
e2e_start "$1"

e2e_wait_text 8 21 "About VSX 128"
e2e_keys Escape
e2e_wait_text 6 10 "VSX : Personal Information"

# Alt+H, then Enter on the highlighted Contents.
e2e_keys M-h
e2e_wait_text 4 39 "│ Contents       │"
e2e_keys Enter
e2e_wait_text 1 1 "VSX 128:  Online Help"
e2e_wait_text 2 1 "╔═══ Topic ════════╤═════════ Information ═════"
e2e_wait_text 14 1 "║  Press ESC to    │"
e2e_wait_text 3 22 "Encryption:"
e2e_wait_text 5 22 "Encryption is the method of manipulating something until"

# Each key is checked before the next goes, so every step is seen.
step() {
  local key=$1 heading=$2
  e2e_keys "$key"
  e2e_wait_text 3 22 "$heading"
}
step Down "Public Keys"
step Down "File menu:"
e2e_wait_text 13 22 "Exit:  This command will exit you from VSX 128."
step Up "Public Keys"
step Up "Encryption:"
step Up "Security technical information:"
e2e_wait_text 5 22 "VSX 128 utilizes a 128-bit keycode "
step Up "Sample use of VSX 128:"
e2e_wait_text 21 22 "could restore it: see Security info."
step Down "Security technical information:"
e2e_wait_gone 21 22 "could restore it: see Security info."
[ "$(e2e_row 21)" = "║                  │                                                           ║" ] ||
  e2e_fail "row 21 is not an empty frame row after Sample use"
step Down "Encryption:"

# Esc: back to the main screen, whose menus still answer.
e2e_keys Escape
e2e_wait_gone 1 1 "VSX 128:  Online Help"
e2e_wait_text 1 1 "Lanternfish Software, VSX 128 Version 1.0,  1997"
e2e_wait_text 6 10 "VSX : Personal Information"
e2e_keys M-h
e2e_wait_text 5 39 "│ About VSX128   │"
echo "PASS help_test"
