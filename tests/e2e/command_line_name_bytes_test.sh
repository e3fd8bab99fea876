#!/usr/bin/env bash
# Every byte value in a user name given to the command line (as the UTF-8
# of its code page 437 character, or the raw control byte): each is refused
# by both `book add` and `key new` with exit 64, a message naming its code
# and nothing changed, or, gathered into names of 20 characters, it is
# stored, encrypted to and from, and read back from the header and the
# decrypted file.
#
# Usage: command_line_name_bytes_test.sh PATH_TO_VSX128
source "$(dirname "$0")/lib.sh"
e2e_program "$@"
program=$E2E_PROGRAM
e2e_require command_line_name_bytes_test "python3 is not installed" command -v python3

e2e_folder
T=$E2E_DIR
vsx() {
  (cd "$T/work" && env -u TERM HOME="$T/home" XDG_DATA_HOME="$T/data" "$program" "$@")
}
state() {
  (cd "$T" && find data work -type f -exec sha256sum {} + | LC_ALL=C sort -k2)
}
FAILED=0
fail() {
  echo "FAIL $*"
  FAILED=$((FAILED + 1))
}

vsx key new Zed --yes >/dev/null || exit 1
key=$(printf '%064d' 0)

# One line a byte: its value, whether the rule admits it (1) or not (0),
# and its text as an argument (its UTF-8 as printf escapes; 0 has none,
# since an argument holds no NUL).
python3 - >"$T/bytes" <<'PY'
for b in range(256):
    ch = bytes([b]).decode('cp437')
    admitted = 32 <= b < 127 or (b >= 128 and b != 155)
    print(b, int(admitted), ''.join('\\x%02x' % c for c in ch.encode('utf-8')))
PY

admitted_names=()
pending=""
count=0
while read -r value admitted escaped; do
  [ "$value" = 0 ] && continue # no argument can hold it; see below
  # The x keeps a line feed that $(...) would drop.
  char=$(printf '%bx' "$escaped")
  char=${char%x}
  if [ "$admitted" = 1 ]; then
    pending+=$char
    count=$((count + 1))
    if [ "$count" = 18 ]; then
      admitted_names+=("A${pending}B")
      pending=""
      count=0
    fi
    continue
  fi
  before=$(state)
  for form in "book add" "key new"; do
    if [ "$form" = "book add" ]; then
      vsx book add "A${char}B" "$key" >"$T/out" 2>"$T/err"
    else
      vsx key new "A${char}B" --yes >"$T/out" 2>"$T/err"
    fi
    rc=$?
    if [ "$rc" != 64 ] || [ -s "$T/out" ] || ! grep -q "character code $value " "$T/err" ||
      [ "$(state)" != "$before" ]; then
      fail "$form, byte $value: exit $rc, $(head -c 200 "$T/err")"
    fi
  done
done <"$T/bytes"
admitted_names+=("A${pending}B")

# NUL reaches a name only through standard input.
before=$(state)
printf 'A\0B\n%s\n' "$key" | vsx book add - >"$T/out" 2>"$T/err"
rc=$?
if [ "$rc" != 64 ] || ! grep -q "character code 0 " "$T/err" || [ "$(state)" != "$before" ]; then
  fail "book add -, byte 0: exit $rc, $(cat "$T/err")"
fi

printf 'a letter\r\n' >"$T/work/letter.txt"
cp "$T/work/letter.txt" "$T/letter"
for name in "${admitted_names[@]}"; do
  if ! vsx key new "$name" --yes >/dev/null 2>"$T/err"; then
    fail "key new '$name': $(cat "$T/err")"
    continue
  fi
  own=$(vsx key | sed -n 2p)
  vsx book add "$name" "$own" >/dev/null 2>"$T/err" || fail "book add '$name': $(cat "$T/err")"
  vsx encrypt --to "$name" letter.txt >/dev/null 2>"$T/err" || fail "encrypt to '$name': $(cat "$T/err")"
  header=$(vsx info --json letter.VSX | python3 -c 'import json, sys; f = json.load(sys.stdin)[0]; print(f["to"] == f["from"] == sys.argv[1])' "$name")
  [ "$header" = True ] || fail "the header of a file to and from '$name' holds other names"
  rm "$T/work/letter.txt"
  vsx decrypt letter.VSX >/dev/null 2>"$T/err" || fail "decrypt from '$name': $(cat "$T/err")"
  cmp -s "$T/work/letter.txt" "$T/letter" || fail "the file decrypted from '$name' differs"
  vsx book delete "$name" >/dev/null 2>"$T/err" || fail "book delete '$name': $(cat "$T/err")"
done
[ "${#admitted_names[@]}" = 13 ] || fail "the admitted bytes made ${#admitted_names[@]} names, not 13"

echo "$FAILED failed"
[ "$FAILED" -eq 0 ]
