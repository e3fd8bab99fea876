#!/usr/bin/env bash
# The road of one file on a real terminal, between people who each have a
# HOME of their own: Sam, Ann and Eve make their keys; Sam adds Ann from
# Ann's personal data file and encrypts a letter to her; Ann decrypts it and
# gets the letter back byte for byte under its old name; Eve's attempt ends
# in the mismatch verdict and leaves her copy as it was.
#
# Usage: road_test.sh PATH_TO_VSX128
source "$(dirname "$0")/lib.sh"

[ $# -eq 1 ] || { echo "usage: $0 vsx128" >&2; exit 2; }
program=$(command -v "$1") || { echo "no program at $1" >&2; exit 2; }
[ "${program#/}" != "$program" ] || program=$PWD/$program

e2e_people sam ann eve
people=$E2E_PEOPLE

drive_of() { echo "$people/$1/data/vsx128/c"; }

make_keys() {
  local person=$1 name=$2
  e2e_start_as "$person" "$program"
  e2e_keys M-f
  e2e_wait_text 4 1 "│ New Public Key │"
  e2e_keys Enter
  e2e_wait_text 17 20 "║ cancel.       (Y/N)                 ║"
  e2e_type "y"
  e2e_wait_text 9 10 "║ New User Name:"
  e2e_type "$name"
  e2e_keys Enter
  # The pauses before the 64 digits add up to at most 8.8 seconds.
  E2E_TIMEOUT=20 e2e_wait_text 7 20 "$name"
  e2e_wait_gone 10 12 "Generating New Public Key"
  [ -f "$(drive_of "$person")/vsx.dat" ] || e2e_fail "$name has no private key file"
  e2e_leave
}

decrypt_open_file() {
  e2e_keys M-e
  e2e_wait_text 5 19 "│ Decrypt file from... │"
  e2e_keys Down Enter
  e2e_wait_text 1 1 "VSX:  Decrypt File"
}

make_keys sam "Sam Sender"
make_keys ann "Ann Other"
make_keys eve "Eve Dropper"

# Sam adds Ann, taking her key from her personal data file.
ann_key=$(sed -n '2,3p' "$(drive_of ann)/vsx10/pdata.dat" | tr -d '\r\n')
[[ "$ann_key" =~ ^[01]{64}$ ]] || e2e_fail "Ann's key: $ann_key"
e2e_start_as sam "$program"
e2e_keys M-k
e2e_wait_text 4 10 "│ Add a record...    │"
e2e_keys Enter
e2e_wait_text 12 1 "╔═════ Add a record ════"
e2e_type "Ann Other"
e2e_keys Enter
e2e_wait_text 13 1 "║User name : Ann Other"
e2e_type "$ann_key"
e2e_keys Enter
e2e_wait_text 6 10 "VSX : Personal Information"

# Sam encrypts a letter to Ann.
letter="$people/sam/work/letter.txt"
{ printf 'Dear Ann,\r\n'; head -c 150000 /dev/urandom; printf '\0\n'; } >"$letter"
e2e_open_file letter.txt
e2e_wait_text 16 18 "No"
e2e_encrypt_to_first "Ann Other"
e2e_leave
[ -f "$people/sam/work/letter.VSX" ] || e2e_fail "Sam has no letter.VSX"

# The file is sent to Ann and, by mistake, to Eve.
cp "$people/sam/work/letter.VSX" "$people/ann/work/letter.VSX"
cp "$people/sam/work/letter.VSX" "$people/eve/work/letter.VSX"

# Ann decrypts: the boxes meet, the match is confirmed, the bytes stream
# through, and the letter is back under its old name.
e2e_start_as ann "$program"
ann_vsx="$people/ann/work/letter.VSX"
e2e_open_file letter.VSX
e2e_wait_text 16 18 "Yes"
e2e_wait_text 17 18 "Ann Other"
e2e_wait_text 18 18 "Sam Sender"
decrypt_open_file
e2e_wait_text 9 3 "File:  letter.VSX"
e2e_wait_text 11 3 "To  :  Ann Other"
e2e_wait_text 12 3 "From:  Sam Sender"
e2e_wait_text 16 10 "${ann_key:0:32}"
e2e_wait_text 17 10 "${ann_key:32}"
E2E_TIMEOUT=20 e2e_wait_text 5 25 "║Match Confirmed!║"
E2E_TIMEOUT=20 e2e_wait_text 11 20 "║  Decryption is completed!  ║"
e2e_wait_text 9 64 "Done:  100%"
e2e_wait_text 10 64 "Byte:  150013"
e2e_wait_text 11 64 "Block: 2343"
e2e_keys x
e2e_wait_text 6 10 "VSX : Personal Information"
e2e_wait_text 15 18 "letter.txt"
e2e_wait_text 16 18 "No"
e2e_leave
cmp -s "$people/ann/work/letter.txt" "$letter" || e2e_fail "Ann's letter differs from Sam's"
listing=$(cd "$people/ann/work" && ls -A | tr '\n' ' ')
[ "$listing" = "letter.txt " ] || e2e_fail "left in Ann's folder: $listing"

# Eve's private key does not fit: the verdict blinks, nothing changes.
e2e_start_as eve "$program"
eve_vsx="$people/eve/work/letter.VSX"
e2e_open_file letter.VSX
e2e_wait_text 16 18 "Yes"
decrypt_open_file
E2E_TIMEOUT=20 e2e_wait_text 5 26 "║   MisMatch!  ║"
E2E_TIMEOUT=20 e2e_wait_text 6 10 "VSX : Personal Information"
e2e_wait_text 15 18 "letter.VSX"
e2e_leave
cmp -s "$eve_vsx" "$people/sam/work/letter.VSX" || e2e_fail "Eve's copy changed"
listing=$(cd "$people/eve/work" && ls -A | tr '\n' ' ')
[ "$listing" = "letter.VSX " ] || e2e_fail "left in Eve's folder: $listing"

echo "PASS road_test"
