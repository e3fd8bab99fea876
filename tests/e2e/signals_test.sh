#!/usr/bin/env bash
# SIGTERM, SIGHUP and SIGINT while a menu is open, while a dialog waits for
# a typed line and while a large file is being encrypted: each time the
# shell gets its terminal back usable (the same modes as before, echo and
# canonical input on, the cursor shown, the normal screen), and a killed
# encryption leaves no file behind. Then a window made smaller than 80x25
# during a dialog and during an encryption shows the notice, and made whole
# again shows the screen, and the encryption ends as usual.
#
# Usage: signals_test.sh PATH_TO_VSX128
source "$(dirname "$0")/lib.sh"

[ $# -eq 1 ] || { echo "usage: $0 vsx128" >&2; exit 2; }
program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
E2E_TIMEOUT=${E2E_TIMEOUT:-20}
e2e_shell_start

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
  e2e_type "$work/big.bin"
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

no_work_files() {
  local left
  left=$(cd "$work" && find . -mindepth 1 ! -name big.bin)
  [ -z "$left" ] || e2e_fail "$1: files left in the folder: $left"
}

for signal in TERM HUP INT; do
  for state in open_menu open_dialog start_encryption; do
    start_program
    "$state"
    pid=$(e2e_shell_program_pid)
    [ -n "$pid" ] || e2e_fail "SIG$signal in $state: the program's process was not found"
    kill -s "$signal" "$pid"
    check_terminal "SIG$signal in $state" $((128 + $(kill -l "$signal")))
    no_work_files "SIG$signal in $state"
    echo "ok SIG$signal in $state"
  done
done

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
e2e_wait_text 15 18 "$work/big.VSX"
e2e_keys Escape
check_terminal "after the resizes" 1
[ "$(stat -c %s "$work/big.VSX")" -gt $((300 * 1024 * 1024)) ] ||
  e2e_fail "the encrypted file is not whole"
echo "ok resized during an encryption"
echo "PASS signals_test"
