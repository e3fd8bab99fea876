#!/usr/bin/env bash
# Keys > Add a record... on a real terminal: a key that is not 64 digits
# sounds the refusal and shows its box with nothing written; a key pasted
# as the Personal Information box shows it (two lines of 32 digits) lands
# whole in the key field through the terminal's bracketed paste, also with
# its second line indented as the box indents it, and within the box's
# border; and a full book refuses a 201st record before anything is asked.
#
# Usage: add_record_checks_test.sh PATH_TO_VSX128
source "$(dirname "$0")/lib.sh"

[ $# -eq 1 ] || { echo "usage: $0 vsx128" >&2; exit 2; }
e2e_people eve
e2e_start_as eve "$(realpath "$1")"
book="$E2E_PEOPLE/eve/data/vsx128/c/vsx10/records.dat"

open_add_record() {
  e2e_keys M-k
  e2e_wait_text 4 10 "│ Add a record...    │"
  e2e_keys Enter
  e2e_wait_text 12 1 "╔═════ Add a record ════"
}

# A key with letters in it: the box, and no book.
open_add_record
e2e_type "Eve"
e2e_keys Enter
e2e_wait_text 13 1 "║User name : Eve"
e2e_type "12345abc"
e2e_keys Enter
e2e_wait_text 11 20 "║ Error in associate's public key!║"
e2e_wait_text 15 20 "║ ESC = CANCEL  ANY KEY = RETYPE  ║"
[ ! -e "$book" ] || e2e_fail "a refused key wrote the book: $(od -c "$book")"

# Any other key: the form again with the name kept; the key pasted as two
# lines, which without bracketed paste would end the line after 32 digits.
e2e_type "r"
e2e_wait_text 13 1 "║User name : Eve"
e2e_wait_gone 11 20 "Error in associate's public key!"
first=01100110000011111000111001010100
second=11011001110110010101001001010100
e2e_tmux set-buffer -b key "$first"$'\n'"$second"$'\n'
e2e_tmux paste-buffer -p -b key -t "$E2E_SESSION"
e2e_wait_text 14 1 "║Public Key: $first$second"
e2e_keys Enter
e2e_wait_gone 12 1 "╔═════ Add a record"
expected=$(printf 'Eve\r\n%s%s\r\n' "$first" "$second" | od -c)
[ "$(od -c <"$book")" = "$expected" ] || e2e_fail "records.dat after the paste: $(od -c <"$book")"

# The two lines as a terminal copies them off the box: the second begins
# where the box's key does, 15 blanks in. Their blanks are no part of the
# key, so the echo ends inside the border and leaves the Note row be.
open_add_record
e2e_type "Fay"
e2e_keys Enter
e2e_wait_text 13 1 "║User name : Fay"
e2e_tmux set-buffer -b key "$first"$'\n'"               $second"
e2e_tmux paste-buffer -p -b key -t "$E2E_SESSION"
e2e_wait_text 14 1 "║Public Key: $first$second  ║"
[[ "$(e2e_row 15)" == "║--> Note:  User name should be no longer than 20 characters!"* ]] ||
  e2e_fail "the paste drew over the Note row: $(e2e_row 15)"
e2e_keys Enter
e2e_wait_gone 12 1 "╔═════ Add a record"
expected=$(printf 'Eve\r\n%s%s\r\nFay\r\n%s%s\r\n' "$first" "$second" "$first" "$second" | od -c)
[ "$(od -c <"$book")" = "$expected" ] || e2e_fail "records.dat after the paste: $(od -c <"$book")"

# A book of 200 records: the box comes before the form, and any key ends it.
for i in $(seq 1 200); do printf 'P%d\r\n%s%s\r\n' "$i" "$first" "$second"; done >"$book"
before=$(sha256sum <"$book")
e2e_keys M-k
e2e_wait_text 4 10 "│ Add a record...    │"
e2e_keys Enter
e2e_wait_text 11 20 "║   The address book is full!     ║"
e2e_wait_text 15 20 "║          PRESS ANY KEY          ║"
e2e_type "x"
e2e_wait_gone 11 20 "The address book is full!"
[ "$(sha256sum <"$book")" = "$before" ] || e2e_fail "the full book changed"

e2e_leave
echo "PASS"
