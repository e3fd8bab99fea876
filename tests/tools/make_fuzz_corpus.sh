#!/usr/bin/env bash
# Writes the seed corpora of the fuzz targets into fuzz/corpus/<target>/:
# files the program itself wrote (through vsx_scripted), whole, cut short
# and with bytes flipped, and typed key sequences for the key decoder.
#
# Usage: make_fuzz_corpus.sh PATH_TO_VSX_SCRIPTED [CORPUS_FOLDER]
set -euo pipefail
tool=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
here=$(cd "$(dirname "$0")/../.." && pwd)
out=${2:-$here/fuzz/corpus}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/c/vsx10" "$work/w"
run() { (cd "$work/w" && "$tool" --drive "$work/c" "$@" >/dev/null); }
run --command "new public key" -- y Alice @Enter
own=$(sed -n '2p;3p' "$work/c/vsx10/pdata.dat" | tr -d '\r\n')
run --command "add record" -- Alice @Enter "$own" @Enter
run --command "add record" -- "Bob Ré" @Enter 0101010101010101010101010101010101010101010101010101010101010101 @Enter
# A record of no name and no key, which the menus no longer make: as an
# earlier version or a hand edit left it.
printf '\r\n\r\n' >>"$work/c/vsx10/records.dat"
printf 'abc and more' >"$work/w/letter.txt"
printf '\033\033\033' >"$work/w/marks.doc"
: >"$work/w/empty"
printf 'x' >"$work/w/one.extension-long"
for source in letter.txt marks.doc empty one.extension-long; do
  run --command "encrypt file" --open "$source" -- @Enter y @Enter
done

# variants NAME FILE TARGET...: FILE whole, cut at a few lengths and with a
# byte flipped, a separator or a line end put in at a few places.
variants() {
  local name=$1 file=$2
  shift 2
  local size target
  size=$(stat -c %s "$file")
  for target in "$@"; do
    local dir=$out/$target prefix=${PREFIX:-}
    mkdir -p "$dir"
    { printf '%b' "$prefix"; cat "$file"; } >"$dir/$name"
    local cut
    for cut in 1 2 $((size / 3)) $((size / 2)) $((size - 1)); do
      [ "$cut" -gt 0 ] && [ "$cut" -lt "$size" ] || continue
      { printf '%b' "$prefix"; head -c "$cut" "$file"; } >"$dir/$name-cut$cut"
    done
    local at byte
    for at in 0 $((size / 4)) $((size / 2)) $((size - 1)); do
      [ "$at" -ge 0 ] && [ "$at" -lt "$size" ] || continue
      for byte in '\xff' '\x1b' '\n'; do
        { printf '%b' "$prefix"; head -c "$at" "$file"; printf '%b' "$byte"
          tail -c +"$((at + 2))" "$file"; } >"$dir/$name-at$at-$(printf '%b' "$byte" | od -An -tx1 | tr -d ' \n')"
      done
    done
  done
}

# Only the corpora written here are made anew; the command line's targets
# keep their seeds, written by hand and by book export, as they are.
rm -rf "$out"/{address_book,encrypted_header,file_readers,key_decoder,personal_data,private_key_file}_fuzz
for vsx in letter marks empty one; do
  variants "vsx-$vsx" "$work/w/$vsx.VSX" encrypted_header_fuzz file_readers_fuzz
done
variants pdata "$work/c/vsx10/pdata.dat" personal_data_fuzz file_readers_fuzz
variants private-key "$work/c/vsx.dat" private_key_file_fuzz file_readers_fuzz
variants book "$work/c/vsx10/records.dat" file_readers_fuzz
# The address book target takes the number of the record to delete first.
for number in 1 2 3 4; do
  PREFIX="\\x$(printf '%02x' "$number")" variants "book-delete$number" "$work/c/vsx10/records.dat" \
    address_book_fuzz
done

# Key sequences as a terminal sends them; each read is a byte of length (low
# four bits) and pause (high four bits, 4 ms a step) and then its bytes.
mkdir -p "$out/key_decoder_fuzz"
keys() { printf '%b' "$2" >"$out/key_decoder_fuzz/$1"; }
keys typed-name '\x06Alice\r'
keys arrows '\x03\033[A\x03\033[B\x03\033[C\x03\033[D'
keys alt-menus '\x02\033f\x02\033k\x02\033e\x02\033h'
keys lone-esc '\xf1\033\x011'
keys esc-cut-by-time '\x01\033\xf2[A'
keys sequence-cut '\x02\033[\x011\x01~'
keys utf8 '\x02\xc3\xa9\x03\xe2\x94\x82\x04\xf0\x9f\x98\x80'
keys utf8-cut '\x01\xe2\x02\x82\xac'
keys function-keys '\x04\033[15~\x03\033OP\x04\033[[A'
keys backspace-del '\x03ab\x7f\x01\x08'
echo "corpus written to $out"
