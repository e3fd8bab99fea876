#!/usr/bin/env bash
# Encrypt file to... on a real terminal: open a file, pick a record, confirm,
# watch the Encrypting File box to the end, and find NAME.VSX beside the
# untouched original, with its header and length as written.
#
# Usage: encrypt_test.sh PATH_TO_VSX128
source "$(dirname "$0")/lib.sh"

[ $# -eq 1 ] || { echo "usage: $0 vsx128" >&2; exit 2; }
e2e_start "$1"
work="$E2E_DIR/work"
vsx10="$E2E_DIR/data/vsx128/c/vsx10"
mkdir -p "$vsx10"
sender_key="1111111111111111111111111111111100000000000000000000000000000000"
ann_key="0110000000000000000000000000000000000000000000000000000000001011"
printf 'Sam\r\n%s\r\n%s\r\n' "${sender_key:0:32}" "${sender_key:32}" >"$vsx10/pdata.dat"
printf 'Ann\r\n%s\r\n' "$ann_key" >"$vsx10/records.dat"
letter="$work/letter.txt"
head -c 200000 /dev/urandom >"$work/random.bin"
{ printf 'abc'; cat "$work/random.bin"; } >"$letter"
cp "$letter" "$work/original.bin"

e2e_wait_text 15 21 "PRESS ESCAPE TO RETURN TO MAIN SCREEN"
e2e_keys Escape
e2e_wait_text 6 10 "VSX : Personal Information"

e2e_keys M-f
e2e_wait_text 6 1 "│ Open file      │"
e2e_keys Down Enter
e2e_wait_text 10 16 "Open a file to encrypt/decrypt/examine"
e2e_type letter.txt
e2e_keys Enter
e2e_wait_text 16 18 "No"

e2e_keys M-e
e2e_wait_text 4 19 "│ Encrypt file to...   │"
e2e_keys Enter
e2e_wait_text 1 1 "VSX 128:  Select a user to encrypt the current file to..."
e2e_wait_text 3 3 "Ann"
e2e_wait_text 22 26 "ENCRYPT FILE:  letter.txt"
e2e_keys Enter
e2e_wait_text 11 20 "║ Are you sure (Y/N) ?  ║"
e2e_keys y

e2e_wait_text 15 12 "--------->  FILE DONE ENCRYPTING."
e2e_wait_text 16 12 "            PRESS ANY KEY TO EXIT"
e2e_wait_text 5 10 "╔══════ Encrypting File ═══"
e2e_wait_text 6 31 letter.VSX
e2e_wait_text 7 31 letter.txt
e2e_wait_text 8 21 "Ann"
e2e_wait_text 9 21 "Sam"
e2e_wait_text 10 27 "979899"
e2e_wait_text 12 12 "Encryption Header Written."
e2e_wait_text 13 12 "Encrypting file..."
e2e_wait_text 14 16 "Encrypted:  100.00%  Bytes:  200003"

e2e_keys x
e2e_wait_text 15 18 letter.VSX
e2e_wait_text 16 18 "Yes"
e2e_wait_text 17 18 "Ann"
e2e_wait_text 18 18 "Sam"

# The original as it was, and nothing but the new file beside it.
cmp -s "$letter" "$work/original.bin" || e2e_fail "the original changed"
listing=$(cd "$work" && ls -A | tr '\n' ' ')
[ "$listing" = "letter.VSX letter.txt original.bin random.bin " ] ||
  e2e_fail "unexpected files: $listing"

# The header: names shifted by 128, both keys as bytes 0 and 1, the
# leading bytes, the extension; then a body as long as the source.
vsx="$work/letter.VSX"
[ "$(stat -c %s "$vsx")" -eq $((200003 + 3 + 3 + 4 + 138)) ] ||
  e2e_fail "the encrypted file is $(stat -c %s "$vsx") bytes"
cells() { printf '%s' "$1" | sed 's/0/\\000/g; s/1/\\001/g'; }
expected_header=$(mktemp "$E2E_DIR/header.XXXXXX")
printf "\033\301\356\356\033\323\341\355\033$(cells "$sender_key")\033$(cells "$ann_key")\033abc\033.txt\033" \
  >"$expected_header"
cmp -s -n 148 "$expected_header" "$vsx" || e2e_fail "the header differs: $(head -c 148 "$vsx" | od -c | head)"

e2e_keys Escape
code=$(e2e_exit_code)
[ "$code" = "1" ] || e2e_fail "exit code $code, not 1"
echo "PASS encrypt_test"
