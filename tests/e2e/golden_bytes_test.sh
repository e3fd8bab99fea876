#!/usr/bin/env bash
# The program's files against golden files worked out apart from its code
# (tests/fixtures/golden/make_golden.py): Ann's book after a fixed run of
# adds and deletes, the .VSX of each plaintext that Ann encrypts to Bob, and
# Bob's decryption of each golden .VSX back to its plaintext. The key pairs'
# own bytes are held by the unit tests, which can fix the key's digits.
#
# Usage: golden_bytes_test.sh PATH_TO_VSX128
source "$(dirname "$0")/lib.sh"
e2e_program "$@"
program=$E2E_PROGRAM
golden=$(cd "$(dirname "$0")/../fixtures/golden" && pwd)
e2e_people ann bob
root=$E2E_PEOPLE
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# PERSON's drive C: holds the golden key pair; PERSON runs in work/.
for person in ann bob; do
  mkdir -p "$root/$person/data/vsx128/c/vsx10"
  cp "$golden/$person/pdata.dat" "$root/$person/data/vsx128/c/vsx10/pdata.dat"
  install -m 0400 "$golden/$person/vsx.dat" "$root/$person/data/vsx128/c/vsx.dat"
done
as() {
  local person=$1
  shift
  (cd "$root/$person/work" && env -u TERM HOME="$root/$person/home" \
    XDG_DATA_HOME="$root/$person/data" "$program" "$@")
}

while IFS='|' read -r step name key; do
  case $step in
    add) as ann book add "$name" "$key" >/dev/null || fail "book add $name" ;;
    delete) as ann book delete "$name" >/dev/null || fail "book delete $name" ;;
  esac
done <"$golden/book_steps.txt"
cmp "$golden/records.dat" "$root/ann/data/vsx128/c/vsx10/records.dat" ||
  fail "Ann's book differs from the golden one"

for plain in "$golden"/plain/*; do
  file=${plain##*/}
  base=${file%.*}
  cp "$plain" "$root/ann/work/$file"
  as ann encrypt --to "Bob Receiver" "$file" >/dev/null || { fail "encrypt $file"; continue; }
  cmp "$golden/vsx/$base.VSX" "$root/ann/work/$base.VSX" ||
    fail "$file: the .VSX differs from the golden one"

  cp "$golden/vsx/$base.VSX" "$root/bob/work/$base.VSX"
  as bob decrypt "$base.VSX" >/dev/null || { fail "decrypt $base.VSX"; continue; }
  cmp "$plain" "$root/bob/work/$file" || fail "$base.VSX: Bob's $file differs from the plaintext"
done

# Another writer pads a short source's leading bytes with blanks: only the
# bytes the body holds are compared, so Bob opens them.
for vsx in "$golden"/foreign/*.VSX; do
  base=${vsx##*/}
  base=${base%.VSX}
  plain=$(ls "$golden/foreign/$base".* | grep -v '\.VSX$')
  cp "$vsx" "$root/bob/work/$base.VSX"
  as bob decrypt "$base.VSX" >/dev/null || { fail "decrypt another writer's $base.VSX"; continue; }
  cmp "$plain" "$root/bob/work/${plain##*/}" || fail "another writer's $base.VSX restores otherwise"
done

# A .VSX whose first body byte was changed is refused on every way of
# decrypting it (20), named as damaged, kept as it was, and nothing is made.
work=$root/bob/work
cp "$golden/vsx/three.VSX" "$work/bad.VSX"
size=$(stat -c %s "$work/bad.VSX")
printf '\x00' | dd of="$work/bad.VSX" bs=1 seek=$((size - 3)) conv=notrunc status=none
cp "$work/bad.VSX" "$root/bad.copy"
listing=$(ls -A "$work")
for way in "decrypt bad.VSX" "decrypt --keep bad.VSX" "decrypt -o out.txt bad.VSX" \
  "decrypt -o - bad.VSX" "decrypt - <\"\$work/bad.VSX\"" "decrypt -o out.txt - <\"\$work/bad.VSX\""; do
  code=0
  eval "as bob $way" >"$root/out" 2>"$root/err" || code=$?
  [ "$code" -eq 20 ] || fail "$way: exit $code, not 20"
  grep -q '^vsx128: .*damaged or changed' "$root/err" || fail "$way: no word of a damaged file"
  [ ! -s "$root/out" ] || fail "$way: wrote to standard output"
  cmp -s "$work/bad.VSX" "$root/bad.copy" || fail "$way: bad.VSX was not kept as it was"
  [ "$(ls -A "$work")" = "$listing" ] || fail "$way: the folder changed: $(ls -A "$work")"
done

[ "$failures" -eq 0 ] || exit 1
echo "PASS golden_bytes_test"
