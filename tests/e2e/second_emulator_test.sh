#!/usr/bin/env bash
# The same screens in two terminal emulators: one walk through the program
# (the main screen with an open file, the File menu, the record picker, the
# Decrypt File screen at its end, the Security info help topic) runs in tmux
# and again on a pseudo-terminal read by pyte (tests/tools/pyte_screens.py),
# and every cell of each screen, its character, colours and blinking, must
# be the same in both. pyte also stops on any sequence it cannot take, the
# program's way back to the shell included. tmux's screens are read back
# through pyte too, from capture-pane, so that both come out in one form.
#
# Usage: second_emulator_test.sh PATH_TO_VSX128
source "$(dirname "$0")/lib.sh"

e2e_program "$@"
program=$E2E_PROGRAM
# Debian's pyte is for the system's python3, which another python3 first on
# PATH may not see.
python=/usr/bin/python3
if ! "$python" -c 'import pyte' 2>/dev/null; then
  cannot_run second_emulator_test "pyte is not installed for $python (python3-pyte)"
  exit $?
fi
tool=$(cd "$(dirname "$0")/../tools" && pwd)/pyte_screens.py

root=$(mktemp -d "${TMPDIR:-/tmp}/vsx-emulators.XXXXXX")
trap 'e2e_cleanup; rm -rf "$root"' EXIT

e2e_screen_seed "$root"

cat >"$root/steps" <<'EOF'
wait 15 21 PRESS ESCAPE TO RETURN TO MAIN SCREEN
keys Escape
wait 6 10 VSX : Personal Information
keys M-f
wait 6 1 │ Open file      │
keys Down Enter
wait 10 16 Open a file to encrypt/decrypt/examine
type letter.txt
keys Enter
wait 16 18 No
shot main_screen
keys M-f
wait 6 1 │ Open file      │
shot file_menu
keys Escape
gone 6 1 │ Open file      │
keys M-e
wait 4 19 │ Encrypt file to...   │
keys Enter
wait 3 3 Ann Other
shot picker
keys Escape
wait 6 10 VSX : Personal Information
keys M-f
wait 6 1 │ Open file      │
keys Down Enter
wait 10 16 Open a file to encrypt/decrypt/examine
type memo.VSX
keys Enter
wait 16 18 Yes
keys M-e
wait 5 19 │ Decrypt file from... │
keys Down Enter
wait 11 20 ║  Decryption is completed!  ║
shot monitor
keys x
wait 6 10 VSX : Personal Information
keys M-h
wait 4 39 │ Contents       │
keys Enter
wait 3 22 Encryption:
keys Up
wait 3 22 Security technical information:
shot help_topic
keys Escape
wait 6 10 VSX : Personal Information
keys Escape
EOF
shots=$(sed -n 's/^shot //p' "$root/steps")

# tmux, through the harness.
for who in tmux pyte; do
  mkdir -p "$root/$who/screens"
  cp -a "$seed/home" "$seed/data" "$seed/work" "$root/$who/"
done
e2e_start -c "$root/tmux/work" env HOME="$root/tmux/home" XDG_DATA_HOME="$root/tmux/data" \
  "$program"
e2e_run_steps "$root/steps" "$root/tmux" "$root/tmux/work"
for shot in $shots; do
  "$python" "$tool" render "$root/tmux/$shot.capture" "$root/tmux/screens/$shot" ||
    e2e_fail "pyte could not read tmux's capture of $shot"
done
code=$(e2e_exit_code)
[ "$code" = 1 ] || e2e_fail "in tmux the program ended with $code, not 1"

# pyte, on a pseudo-terminal of its own.
code=$(cd "$root/pyte/work" && env HOME="$root/pyte/home" XDG_DATA_HOME="$root/pyte/data" \
  TERM=xterm LANG=C.UTF-8 LC_ALL=C.UTF-8 "$python" "$tool" run "$root/steps" \
  "$root/pyte/screens" "$program") || e2e_fail "the walk through pyte failed"
[ "$code" = 1 ] || e2e_fail "in pyte the program ended with $code, not 1"

failures=0
for shot in $shots; do
  if ! "$python" "$tool" compare "$root/tmux/screens/$shot" "$root/pyte/screens/$shot" \
    >"$root/diff"; then
    echo "FAIL: $shot differs (column,row: tmux's cell against pyte's):" >&2
    cat "$root/diff" >&2
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ] || exit 1
for who in tmux pyte; do
  cmp -s "$root/$who/work/memo.txt" <(seq 1 400) || e2e_fail "$who: memo.txt was not restored"
done
echo "PASS second_emulator_test: $(echo $shots | wc -w) screens the same in tmux and pyte"
