#!/usr/bin/env bash
# The program's arguments through real processes: --help, -h and --version
# print and exit 0, bad command lines exit 64 before the terminal is taken
# (a first word that is no command and no file among them, with the
# nearest command as a hint), and `vsx128 FILE` with a name the screen
# cannot spell opens it after the About box on a real terminal.
#
# Usage: start_file_test.sh PATH_TO_VSX128
source "$(dirname "$0")/lib.sh"

[ $# -eq 1 ] || { echo "usage: $0 vsx128" >&2; exit 2; }
program=$(command -v "$1") || { echo "no program at $1" >&2; exit 2; }

# expected code | arguments | what standard output (o) or error (e) holds
while IFS='|' read -r code args stream pattern; do
  read -r -a argv <<<"$args"
  out=$(env -u TERM "$program" "${argv[@]}" 2>/dev/null)
  got=$?
  err=$(env -u TERM "$program" "${argv[@]}" 2>&1 >/dev/null)
  [ "$got" -eq "$code" ] || e2e_fail "vsx128 $args: exit $got, not $code"
  text=$out
  [ "$stream" = o ] || text=$err
  grep -qE -- "$pattern" <<<"$text" || e2e_fail "vsx128 $args: no /$pattern/ in: $text"
  [ "$stream" = e ] || [ -z "$err" ] || e2e_fail "vsx128 $args wrote to standard error: $err"
done <<'TABLE'
0|--help|o|^Usage: vsx128 \[--screen-reader\] \[FILE\]$
0|-h|o|anyone with a .VSX file can restore it
0|--version|o|^vsx128 VSX 128 Version 1.0$
64|--frob|e|^vsx128: unknown option: --frob \(see vsx128 --help\)$
64|./one.txt ./two.txt|e|only one FILE
64|--help one.txt|e|an option takes no other arguments
64|bok|e|^vsx128: no command or file is named 'bok'; did you mean 'vsx128 book'\? \(see vsx128 --help\)$
64|encrpyt --to Alice letter.txt|e|did you mean 'vsx128 encrypt'\?
64|help|e|did you mean 'vsx128 --help'\?
64|version|e|did you mean 'vsx128 --version'\?
64|qqq|e|no command or file is named 'qqq'; the commands are key, book, info, encrypt and decrypt
TABLE

# The working folder is made before the program starts in it.
work=$(mktemp -d "${TMPDIR:-/tmp}/vsx-start.XXXXXX")
trap 'e2e_cleanup; rm -rf "$work"' EXIT
mkdir "$work/Документы"
printf 'Dear Ann' >"$work/Документы/письмо.txt"

e2e_start -c "$work" "$program" "Документы/письмо.txt"
e2e_wait_text 8 21 "About VSX 128"
e2e_keys Escape
e2e_wait_text 14 11 "Open File:  Statistics"
e2e_wait_text 15 18 "?????????/??????.txt"
e2e_keys Escape
code=$(e2e_exit_code)
[ "$code" -eq 1 ] || e2e_fail "exit code $code, not 1"
echo "PASS"
