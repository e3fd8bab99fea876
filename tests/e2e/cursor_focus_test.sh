#!/usr/bin/env bash
# Where the terminal's cursor stands on each screen, in tmux and in pyte
# (tests/tools/pyte_screens.py): with the cursor on the focus, started with
# --screen-reader in tmux and with VSX128_SCREEN_READER=1 in pyte, it stands
# on the highlighted entry, the start of a box's question or message and a
# message while it shows; without, where the program has always left it: at
# 1,1 while it waits for a key, where the last drawing ended while a message
# shows, and on the typing in a field in both. The walk also opens menus
# with F10 and with Alt sent as the eighth bit, as the byte 0xE6 and as
# U+00EB (Alt+k) in UTF-8.
#
# Each row "focus NAME COL,ROW COL,ROW" of the walk below is the cursor in
# the mode and without it.
#
# Usage: cursor_focus_test.sh PATH_TO_VSX128
source "$(dirname "$0")/lib.sh"

e2e_program "$@"
program=$E2E_PROGRAM
python=/usr/bin/python3
if ! "$python" -c 'import pyte' 2>/dev/null; then
  cannot_run cursor_focus_test "pyte is not installed for $python (python3-pyte)"
  exit $?
fi
e2e_require cursor_focus_test "flock is not installed" flock --version
tool=$(cd "$(dirname "$0")/../tools" && pwd)/pyte_screens.py

root=$(mktemp -d "${TMPDIR:-/tmp}/vsx-cursor.XXXXXX")
trap 'e2e_cleanup; rm -rf "$root"' EXIT

e2e_screen_seed "$root"

# Holds the book's folder locked, from the walk's folder and environment,
# until a file "release" appears there (30 seconds at most); returns once
# the lock is held.
cat >"$root/hold_lock" <<'HOLD'
flock "$XDG_DATA_HOME/vsx128/c/vsx10" sh -c 'touch held; i=0
  while [ ! -e release ] && [ $i -lt 300 ]; do sleep 0.1; i=$((i + 1)); done' &
i=0
until [ -e held ] || [ $i -ge 200 ]; do sleep 0.05; i=$((i + 1)); done
[ -e held ]
HOLD

cat >"$root/walk" <<EOF
wait 15 21 PRESS ESCAPE TO RETURN TO MAIN SCREEN
focus About_box 17,9 1,1
keys Escape
wait 6 10 VSX : Personal Information
focus main_screen 1,2 1,1
keys F10
wait 6 1 │ Open file      │
focus File_menu_opened_by_F10 3,4 1,1
keys Down
focus File_menu_on_Open_file 3,6 1,1
keys Right
wait 4 10 │ Add a record...    │
focus Keys_menu 12,4 1,1
keys Right
wait 4 19 │ Encrypt file to...   │
focus Encrypt/Decrypt_menu 21,4 1,1
keys Right
wait 4 39 │ Contents       │
focus Help_menu 41,4 1,1
keys Enter
wait 3 22 Encryption:
focus help_topic_Encryption 3,3 1,1
keys Up
wait 3 22 Security technical information:
focus help_topic_Security_info 3,12 1,1
keys Escape
wait 6 10 VSX : Personal Information
keys M-e
wait 4 19 │ Encrypt file to...   │
keys Enter
wait 3 3 Ann Other
focus picker_first_row 3,3 1,1
keys Down
focus picker_second_row 3,4 1,1
keys Enter
wait 11 20 ║ Are you sure (Y/N) ?  ║
focus CONFIRM_box 22,11 1,1
keys y
wait 11 20 ║  There is no open file selected!   ║
focus error_box_no_open_file 23,11 1,1
keys x
wait 6 10 VSX : Personal Information
keys M-e
wait 5 19 │ Decrypt file from... │
keys Down Enter
wait 11 20 ║ No encrypted file is open! ║
focus PRESS_ANY_KEY_box 22,11 1,1
keys x
wait 6 10 VSX : Personal Information
keys M-f
wait 6 1 │ Open file      │
keys Down Enter
wait 10 16 Open a file to encrypt/decrypt/examine
focus Open_file_field 30,11 30,11
type nothere.txt
focus Open_file_field_typed 41,11 41,11
keys Enter
wait 13 25 --->  FILE NOT FOUND  <---
focus FILE_NOT_FOUND 25,13 51,13
wait 6 10 VSX : Personal Information
keys M-f
wait 6 1 │ Open file      │
keys Down Enter
wait 10 16 Open a file to encrypt/decrypt/examine
type memo.VSX
keys Enter
wait 16 18 Yes
sh touch memo.txt
keys M-e
wait 5 19 │ Decrypt file from... │
keys Down Enter
wait 4 25 ║      Keys      ║
focus keys_match 32,4 43,6
wait 13 10 ║  exists.  Overwrite (Y/N) ?  ║
focus QUESTION_box 15,11 1,1
keys n
wait 16 20 ╔════ SAVE FILE AS
focus SAVE_FILE_AS_field 41,17 41,17
type memo2.txt
keys Enter
wait 11 20 ║  Decryption is completed!  ║
focus Done_box 23,11 1,1
keys x
wait 6 10 VSX : Personal Information
keys M-f
wait 6 1 │ Open file      │
keys Down Enter
wait 10 16 Open a file to encrypt/decrypt/examine
type letter.txt
keys Enter
wait 16 18 No
keys M-e
wait 4 19 │ Encrypt file to...   │
keys Enter
wait 3 3 Ann Other
keys Down Enter
wait 11 20 ║ Are you sure (Y/N) ?  ║
keys y
wait 15 12 --------->  FILE DONE ENCRYPTING.
focus FILE_DONE_ENCRYPTING 12,15 1,1
keys x
wait 16 18 Yes
keys M-e
wait 5 19 │ Decrypt file from... │
keys Down Enter
wait 4 26 ║  Keys are a  ║
focus keys_mismatch 29,4 42,6
wait 6 10 VSX : Personal Information
type ë
wait 4 10 │ Add a record...    │
focus Keys_menu_opened_by_UTF-8_eighth-bit_Alt 12,4 1,1
keys Down Enter
wait 1 1 VSX 128:  Delete a record
keys Down Down
focus picker_third_row 3,5 1,1
keys Enter
wait 10 10 ╔════ DELETE THIS RECORD ? ════╗
focus DELETE_box 16,10 1,1
keys n
wait 6 10 VSX : Personal Information
keys M-k
wait 4 10 │ Add a record...    │
keys Enter
wait 12 1 ╔═════ Add a record
focus Add_a_record_name_field 14,13 14,13
keys Enter
wait 11 20 ║      Error in user name!        ║
focus refusal_box 27,11 1,1
keys Escape
wait 6 10 VSX : Personal Information
keys M-k
wait 4 10 │ Add a record...    │
keys Enter
wait 12 1 ╔═════ Add a record
type Dee
keys Enter
focus Add_a_record_key_field 14,14 14,14
type $(printf '10%.0s' {1..32})
sh sh "$root/hold_lock"
keys Enter
wait 25 1 STATUS:  Waiting for another program
focus lock-wait_notice 1,25 1,15
sh touch release
wait 16 25 ------> RECORDS UPDATED! <-------
focus RECORDS_UPDATED 25,16 58,16
wait 6 10 VSX : Personal Information
sh rm -f "\$XDG_DATA_HOME/vsx128/c/vsx.dat"
keys M-e
wait 5 19 │ Decrypt file from... │
keys Down Enter
wait 9 10 ║ There was an error locating your private key. ║
focus private_key_box 12,9 1,1
keys x
wait 6 10 VSX : Personal Information
keys 0xe6
wait 6 1 │ Open file      │
focus File_menu_opened_by_the_byte_0xE6 3,4 1,1
keys Enter
wait 11 20 ║ This function will generate a new   ║
focus Y/N_box 22,11 1,1
keys y
wait 8 10 ╔═════════════ New Personal Data
focus New_User_Name_field 28,9 28,9
type Ann
keys Enter
wait 10 12 Generating New Public Key... please wait
focus Generating 12,10 52,10
gone 10 12 Generating New Public Key
resize 70 20
wait 1 1 Please enlarge
focus small_terminal_notice 1,1 70,1
resize 80 25
wait 6 10 VSX : Personal Information
focus main_screen_again 1,2 1,1
keys Escape
EOF

# The walk's steps for one side: "mode" or "plain".
steps() {
  awk -v side="$1" '$1 == "focus" {
      split(side == "mode" ? $3 : $4, at, ",")
      print "cursor " at[1] " " at[2] " " $2 " (" side ")"
      next
    }
    { print }' "$root/walk"
}

# One walk in each emulator at once, each with its own copy of the person.
walk() {
  local side=$1 option=() variable=()
  [ "$side" = plain ] || { option=(--screen-reader); variable=(VSX128_SCREEN_READER=1); }
  steps "$side" >"$root/$side.steps"
  for who in tmux pyte; do
    rm -rf "${root:?}/$side-$who"
    mkdir -p "$root/$side-$who"
    cp -a "$seed/home" "$seed/data" "$seed/work" "$root/$side-$who/"
  done
  local at=$root/$side-pyte
  (cd "$at/work" && env HOME="$at/home" XDG_DATA_HOME="$at/data" "${variable[@]}" TERM=xterm \
    LANG=C.UTF-8 LC_ALL=C.UTF-8 "$python" "$tool" run "$root/$side.steps" "$at" "$program" \
    >"$at/code" 2>"$at/errors") &
  local pyte_walk=$!
  at=$root/$side-tmux
  e2e_start -c "$at/work" env HOME="$at/home" XDG_DATA_HOME="$at/data" "$program" "${option[@]}"
  e2e_run_steps "$root/$side.steps" "$at" "$at/work" HOME="$at/home" XDG_DATA_HOME="$at/data"
  local code
  code=$(e2e_exit_code)
  [ "$code" = 1 ] || e2e_fail "$side, tmux: the program ended with $code, not 1"
  e2e_cleanup
  E2E_DIR=""
  wait "$pyte_walk" || { cat "$root/$side-pyte/errors" >&2; e2e_fail "$side, pyte: the walk failed"; }
  code=$(cat "$root/$side-pyte/code")
  [ "$code" = 1 ] || e2e_fail "$side, pyte: the program ended with $code, not 1"
}

walk mode
walk plain
echo "PASS cursor_focus_test: $(grep -c '^focus ' "$root/walk") screens, the cursor on each in" \
  "tmux and pyte, with the cursor on the focus and without"
