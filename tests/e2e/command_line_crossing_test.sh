#!/usr/bin/env bash
# Files and keys cross between the command line and the full-screen
# program. Sam and Ann hand their keys over with `vsx128 key` piped into
# `vsx128 book add -`; Sam encrypts a letter to Ann in the menus, and the
# subcommand makes the same .VSX, byte for byte; Ann decrypts the menus'
# file with `vsx128 decrypt`; Ann's reply, made with `vsx128 encrypt`,
# decrypts in Sam's menus to the bytes she sent.
#
# Usage: command_line_crossing_test.sh PATH_TO_VSX128
source "$(dirname "$0")/lib.sh"

[ $# -eq 1 ] || { echo "usage: $0 vsx128" >&2; exit 2; }
program=$(command -v "$1") || { echo "no program at $1" >&2; exit 2; }
[ "${program#/}" != "$program" ] || program=$PWD/$program

e2e_people sam ann
people=$E2E_PEOPLE

# The command line as PERSON, in PERSON's work folder, without a terminal.
cli_as() {
  local person=$1
  shift
  (cd "$people/$person/work" && env -u TERM HOME="$people/$person/home" \
    XDG_DATA_HOME="$people/$person/data" "$program" "$@")
}

cli_as sam key new "Sam Sender" >/dev/null || e2e_fail "Sam's key new failed"
cli_as ann key new "Ann Other" >/dev/null || e2e_fail "Ann's key new failed"
cli_as ann key | cli_as sam book add - >/dev/null || e2e_fail "Sam could not add Ann"
cli_as sam key | cli_as ann book add - >/dev/null || e2e_fail "Ann could not add Sam"

# The record is the one Add a record would have written from Ann's screen.
ann_key=$(sed -n '2,3p' "$people/ann/data/vsx128/c/vsx10/pdata.dat" | tr -d '\r\n')
printf 'Ann Other\r\n%s\r\n' "$ann_key" | cmp -s - "$people/sam/data/vsx128/c/vsx10/records.dat" ||
  e2e_fail "Sam's book: $(od -c "$people/sam/data/vsx128/c/vsx10/records.dat" | head -n 5)"

# Sam encrypts to the handed-over record in the menus.
letter="$people/sam/work/letter.txt"
{ printf 'Dear Ann,\r\n'; head -c 150000 /dev/urandom; printf '\0\n'; } >"$letter"
e2e_start_as sam "$program"
e2e_open_file letter.txt
e2e_wait_text 16 18 "No"
e2e_encrypt_to_first "Ann Other"
e2e_leave
menus_vsx="$people/sam/work/letter.VSX"
[ -f "$menus_vsx" ] || e2e_fail "the menus made no letter.VSX"

# The subcommand writes the same file from the same letter.
mkdir "$people/sam/work/again"
cp "$letter" "$people/sam/work/again/letter.txt"
cli_as sam encrypt --to "Ann Other" again/letter.txt >/dev/null || e2e_fail "encrypt failed"
cmp "$menus_vsx" "$people/sam/work/again/letter.VSX" ||
  e2e_fail "the subcommand's .VSX differs from the menus'"

# Ann decrypts the menus' file on the command line.
cp "$menus_vsx" "$people/ann/work/letter.VSX"
got=$(cli_as ann decrypt letter.VSX) || e2e_fail "Ann's decrypt failed"
[ "$got" = "letter.VSX -> letter.txt" ] || e2e_fail "decrypt printed: $got"
cmp -s "$people/ann/work/letter.txt" "$letter" || e2e_fail "Ann's letter differs from Sam's"
[ ! -e "$people/ann/work/letter.VSX" ] || e2e_fail "the .VSX was not erased"

# Ann's reply, made on the command line, decrypts in Sam's menus.
reply="$people/ann/work/reply.dat"
{ head -c 70000 /dev/urandom; printf '\r\n\032'; } >"$reply"
cp "$reply" "$people/reply.sent"
cli_as ann encrypt --to "Sam Sender" reply.dat >/dev/null || e2e_fail "Ann's encrypt failed"
mv "$people/ann/work/reply.VSX" "$people/sam/work/reply.VSX"
e2e_start_as sam "$program"
sam_vsx="$people/sam/work/reply.VSX"
e2e_open_file reply.VSX
e2e_wait_text 16 18 "Yes"
e2e_wait_text 17 18 "Sam Sender"
e2e_wait_text 18 18 "Ann Other"
e2e_keys M-e
e2e_wait_text 5 19 "│ Decrypt file from... │"
e2e_keys Down Enter
e2e_wait_text 1 1 "VSX:  Decrypt File"
e2e_wait_text 5 25 "║Match Confirmed!║"
e2e_wait_text 11 20 "║  Decryption is completed!  ║"
e2e_keys x
e2e_wait_text 6 10 "VSX : Personal Information"
e2e_leave
cmp -s "$people/sam/work/reply.dat" "$people/reply.sent" || e2e_fail "Sam's copy of the reply differs"
[ ! -e "$sam_vsx" ] || e2e_fail "the menus did not erase reply.VSX"

echo "PASS command_line_crossing_test"
