#!/usr/bin/env bash
# The program's files against golden files worked out apart from its code
# (tests/fixtures/golden/make_golden.py): Ann's book after a fixed run of
# adds and deletes, the .VSX of each plaintext that Ann encrypts to Bob, and
# Bob's decryption of each golden .VSX back to its plaintext. The key pairs'
# own bytes are held by the unit tests, which can fix the key's digits.
#
# Usage: golden_bytes_test.sh PATH_TO_VSX128
set -u
[ $# -eq 1 ] || { echo "usage: $0 vsx128" >&2; exit 2; }
program=$(command -v "$1") || { echo "no program at $1" >&2; exit 2; }
[ "${program#/}" != "$program" ] || program=$PWD/$program
golden=$(cd "$(dirname "$0")/../fixtures/golden" && pwd)
root=$(mktemp -d "${TMPDIR:-/tmp}/vsx-golden.XXXXXX")
trap 'chmod -R u+w "$root"; rm -rf "$root"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# PERSON's drive C: holds the golden key pair; PERSON runs in work/.
for person in ann bob; do
  mkdir -p "$root/$person/data/vsx128/c/vsx10" "$root/$person/work" "$root/$person/home"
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

[ "$failures" -eq 0 ] || exit 1
echo "PASS golden_bytes_test"
