#!/usr/bin/env bash
# The decryption monitor's counts at files of 1 GiB and 4 GiB: a sparse
# source encrypted on the command line is decrypted in the menus, and the
# "Byte:" and "Block:" fields end inside the Progress pane, its right
# border whole.
#
# Usage: large_file_monitor_test.sh PATH_TO_VSX128
source "$(dirname "$0")/lib.sh"

[ $# -eq 1 ] || { echo "usage: $0 vsx128" >&2; exit 2; }
program=$(command -v "$1") || { echo "no program at $1" >&2; exit 2; }
[ "${program#/}" != "$program" ] || program=$PWD/$program

e2e_people me
work=$E2E_PEOPLE/me/work
cli() {
  (cd "$work" && env -u TERM HOME="$E2E_PEOPLE/me/home" XDG_DATA_HOME="$E2E_PEOPLE/me/data" \
    "$program" "$@")
}
cli key new "Me Myself" >/dev/null || e2e_fail "key new failed"
cli key | cli book add - >/dev/null || e2e_fail "could not add my own key"

# The Progress pane's row from column 64 to the border at column 80.
progress_row() {
  local row
  row=$(e2e_row "$1")
  printf '%s' "${row:63:17}"
}

# size|the Byte row|the Block row, from column 64 to the border
cases='
1G|Byte: 1073741824║|Block: 16777216 ║
4G|Byte: 4294967296║|Block: 67108864 ║
'
while IFS='|' read -r size want_byte want_block; do
  [ -n "$size" ] || continue
  truncate -s "$size" "$work/big.bin"
  bytes=$(stat -c %s "$work/big.bin")
  # Each size needs room for its .VSX and then for the restored file.
  free=$(df -P -B1 "$work" | awk 'NR == 2 { print $4 }')
  [ "$free" -gt $((bytes * 2 + (1 << 30))) ] || e2e_fail "$size: only $free bytes free here"
  cli encrypt --to "Me Myself" big.bin >/dev/null || e2e_fail "$size: encrypt failed"
  rm "$work/big.bin"

  e2e_start_as me "$program"
  e2e_open_file big.VSX
  e2e_wait_text 16 18 "Yes"
  e2e_keys M-e
  e2e_wait_text 5 19 "│ Decrypt file from... │"
  e2e_keys Down Enter
  e2e_wait_text 5 25 "║Match Confirmed!║"
  E2E_TIMEOUT=300 e2e_wait_text 11 20 "║  Decryption is completed!  ║"

  byte=$(progress_row 10)
  block=$(progress_row 11)
  [ "$byte" = "$want_byte" ] || e2e_fail "$size: the Byte row reads '$byte', not '$want_byte'"
  [ "$block" = "$want_block" ] || e2e_fail "$size: the Block row reads '$block', not '$want_block'"

  e2e_keys x
  e2e_wait_text 6 10 "VSX : Personal Information"
  e2e_leave
  [ "$(stat -c %s "$work/big.bin")" = "$bytes" ] || e2e_fail "$size: the restored file's size differs"
  rm -f "$work/big.bin" "$work/big.VSX"
done <<<"$cases"

echo "PASS large_file_monitor_test"
