#!/usr/bin/env bash
# The road of one file on a real terminal, between people who each have a
# HOME of their own: Sam, Ann and Eve make their keys; Sam adds Ann from
# Ann's personal data file and encrypts a letter to her; Ann decrypts it and
# gets the letter back byte for byte under its old name; Eve's attempt ends
# in the mismatch verdict and leaves her copy as it was.
# Then the road of a folder: Sam hands Ann 500 files of mixed sizes and
# awkward names (blanks, a quote, a leading -, a newline, letters beyond
# ASCII, camera pairs and other files of one stem, doubled and missing
# extensions, subfolders) by the command line, as the README does a folder;
# Ann opens two in the menus and the rest by the command line, and has every
# file back byte for byte under its own name, and no .VSX left.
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
  e2e_wait_text 7 20 "$name"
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
e2e_wait_text 5 25 "║Match Confirmed!║"
e2e_wait_text 11 20 "║  Decryption is completed!  ║"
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
e2e_wait_text 5 26 "║   MisMatch!  ║"
e2e_wait_text 6 10 "VSX : Personal Information"
e2e_wait_text 15 18 "letter.VSX"
e2e_leave
cmp -s "$eve_vsx" "$people/sam/work/letter.VSX" || e2e_fail "Eve's copy changed"
listing=$(cd "$people/eve/work" && ls -A | tr '\n' ' ')
[ "$listing" = "letter.VSX " ] || e2e_fail "left in Eve's folder: $listing"

# --- a folder of 500 files -------------------------------------------------
# as PERSON ARGS...: vsx128 run by PERSON in PERSON's work folder.
as() { (cd "$people/$1/work" && env -u TERM HOME="$people/$1/home" XDG_DATA_HOME="$people/$1/data" \
  "$program" "${@:2}"); }
sam_photos="$people/sam/work/photos"
mkdir -p "$sam_photos/trip/day 2" "$sam_photos/docs"
# Each name is unique, as 56 = 8 x 7 names share a number: camera pairs
# (trip/IMG_0.JPG and trip/IMG_0.CR2), report.txt beside report.pdf, and
# the sizes are about the 64-byte block and the 128 KiB stream buffer.
sizes=(0 1 63 64 65 4096 131071 131072 131073 300000)
stems=('beach day' "O'Brien ÿé" -first $'two\nlines' 'Ünïcode' IMG_ report plain)
extensions=(.JPG .CR2 .jpg.jpg "" .txt .pdf .tar.gz)
folders=("" trip/ "trip/day 2/" docs/)
for ((i = 0; i < 499; i++)); do
  name="${folders[i % 4]}${stems[i % 8]}$((i / 56))${extensions[i % 7]}"
  head -c "${sizes[i % 10]}" /dev/urandom >"$sam_photos/$name"
done
head -c 3000000 /dev/urandom >"$sam_photos/-large.bin"
[ "$(find "$sam_photos" -type f -printf x | wc -c)" = 500 ] || e2e_fail "Sam's folder is not 500 files"
(cd "$people/sam/work" && find photos -type f ! -iname '*.vsx' -print0) |
  as sam encrypt --to 'Ann Other' --keep-extension --files0-from - >/dev/null ||
  e2e_fail "Sam's folder did not encrypt"
(cd "$people/sam/work" && find photos -name '*.VSX' -print0 | while IFS= read -r -d '' vsx; do
  mkdir -p "$people/ann/work/${vsx%/*}" && mv "$vsx" "$people/ann/work/$vsx"
done)

# Ann opens two in the menus, one of a camera pair and a name with a quote
# and letters beyond ASCII, and each comes back under its whole name.
e2e_start_as ann "$program"
for vsx in photos/trip/IMG_0.CR2.VSX "photos/trip/O'Brien ÿé0.tar.gz.VSX"; do
  [ -f "$people/ann/work/$vsx" ] || e2e_fail "Sam made no $vsx"
  e2e_open_file "$vsx"
  e2e_wait_text 16 18 "Yes"
  decrypt_open_file
  E2E_TIMEOUT=20 e2e_wait_text 11 20 "║  Decryption is completed!  ║"
  e2e_keys x
  e2e_wait_text 15 18 "${vsx%.VSX}"
  e2e_wait_text 16 18 "No"
done
e2e_leave
(cd "$people/ann/work" && find photos -name '*.VSX' -print0) |
  as ann decrypt --files0-from - >/dev/null || e2e_fail "Ann's folder did not decrypt"
sums() { (cd "$people/$1/work/photos" && find . -type f -print0 | LC_ALL=C sort -z | xargs -0 sha256sum --); }
[ "$(sums ann)" = "$(sums sam)" ] || e2e_fail "Ann's folder differs from Sam's: $(diff <(sums sam) <(sums ann))"
[ "$(sums ann | wc -l)" = 500 ] || e2e_fail "Ann has $(sums ann | wc -l) files, not 500"

echo "PASS road_test"
