#!/usr/bin/env bash
# The README's recipes, as a user runs them, for a user name that holds a
# quote and a blank (O'Brien Smith), which every step must carry as it is:
# - handing a key over: `vsx128 key | vsx128 book add -` on the other
#   machine, a file encrypted there to that name and decrypted here;
# - moving to a new machine: `key > key.txt`, `book export > book.txt`,
#   `key restore - < key.txt` and `book import` of a book that holds two
#   records of one user name, which needs --same-name as the README says;
#   the new machine then has the same key pair and book, and decrypts what
#   was sent to the old one;
# - the README's "First use", word for word: each line "alice$ COMMAND" or
#   "bob$ COMMAND" run by bash as that person, in a folder of their own,
#   and every .key and .VSX file a line makes sent to the other (copied
#   into the same place in the other's folder); then each book holds the
#   other, and a file and a folder of awkward names (blanks, a quote, a
#   leading -, a newline, letters beyond ASCII) came to Alice byte for byte.
#
# Usage: readme_recipes_test.sh PATH_TO_VSX128
source "$(dirname "$0")/lib.sh"
e2e_program "$@"
program=$E2E_PROGRAM
e2e_folder
T=$E2E_DIR
FAILED=0
fail() {
  echo "FAIL $*"
  FAILED=$((FAILED + 1))
}
# on MACHINE ARGS...: vsx128 run on that machine, in its own folder.
on() {
  local machine=$1
  shift
  mkdir -p "$T/$machine/home" "$T/$machine/data" "$T/$machine/work"
  (cd "$T/$machine/work" && env -u TERM HOME="$T/$machine/home" XDG_DATA_HOME="$T/$machine/data" \
    "$program" "$@")
}
name="O'Brien Smith"

# --- handing a key over -----------------------------------------------------
on obrien key new "$name" >"$T/printed" || fail "key new"
[ "$(head -1 "$T/printed")" = "$name" ] || fail "key new prints the name as $(head -1 "$T/printed")"
on obrien key | on bob book add - >"$T/added" || fail "key | book add -"
[ "$(cat "$T/added")" = "added \"$name\"" ] || fail "book add - says: $(cat "$T/added")"
[ "$(on bob book --names)" = "$name" ] || fail "the book holds $(on bob book --names)"
on bob key new Bob >/dev/null || fail "Bob's key new"
echo "the report" >"$T/bob/work/report.txt"
on bob encrypt --to "$name" report.txt >/dev/null || fail "encrypt --to '$name'"
mv "$T/bob/work/report.VSX" "$T/obrien/work/" || fail "no report.VSX"
on obrien decrypt report.VSX >/dev/null || fail "decrypt of the file sent"
[ "$(cat "$T/obrien/work/report.txt" 2>/dev/null)" = "the report" ] || fail "report.txt decrypted wrong"

# --- moving to a new machine --------------------------------------------------
# The old machine's book holds Bob and two records of one user name with
# two keys, added on purpose.
on bob key | on obrien book add - >/dev/null || fail "Bob's key into the old book"
on obrien book add "Ann Lee" "$(printf '%064d' 0)" >/dev/null || fail "book add Ann Lee"
on obrien book add "Ann Lee" "$(printf '%064d' 1)" --same-name >/dev/null ||
  fail "book add Ann Lee --same-name"
on obrien key >"$T/obrien/work/key.txt" || fail "key > key.txt"
on obrien book export >"$T/obrien/work/book.txt" || fail "book export > book.txt"
mkdir -p "$T/new/work"
cp "$T/obrien/work/key.txt" "$T/obrien/work/book.txt" "$T/new/work/"
on new key restore - <"$T/new/work/key.txt" >/dev/null || fail "key restore - < key.txt"
on new book import book.txt >/dev/null 2>"$T/refusal"
[ $? = 16 ] || fail "book import of two records of one name without --same-name did not give 16"
grep -q -- '--same-name' "$T/refusal" || fail "the refusal does not name --same-name: $(cat "$T/refusal")"
on new book import --same-name book.txt >/dev/null || fail "book import --same-name book.txt"
[ "$(on new key)" = "$(on obrien key)" ] || fail "the new machine's key pair differs"
[ "$(on new book export)" = "$(on obrien book export)" ] || fail "the new machine's book differs"
# What Bob sends to the old machine opens on the new one.
on bob encrypt --to "$name" -o letter.VSX - <<<"a letter" >/dev/null || fail "encrypt for the move"
cp "$T/bob/work/letter.VSX" "$T/new/work/"
[ "$(on new decrypt -o - letter.VSX)" = "a letter" ] || fail "the new machine cannot decrypt"

# --- the first use, word for word ---------------------------------------------
readme=$(dirname "$0")/../../README.md
# Each "alice$ " or "bob$ " line, joined to the lines that continue it after
# a trailing pipe, as bash reads a pasted command.
mapfile -t lines < <(awk '/^## /{ on = ($0 == "## First use"); next }
  on && more { sub(/^ +/, ""); line = line " " $0 }
  on && !more && /^    (alice|bob)\$ / { line = substr($0, 5); sub(/\$ /, " ", line) }
  on && (more || /^    (alice|bob)\$ /) { more = (line ~ /\|$/); if (!more) print line }' "$readme")
[ ${#lines[@]} -ge 6 ] || fail "the README's First use has ${#lines[@]} lines for alice\$ and bob\$"
F=$T/first
mkdir -p "$F/bin" "$F/alice/home" "$F/alice/work" "$F/bob/home" "$F/bob/work/photos/trip"
ln -s "$program" "$F/bin/vsx128"
printf 'the quarterly report\n' >"$F/bob/work/report.txt"
# Camera pairs and other files of one stem, a doubled extension and none.
for photo in 'beach day.jpg' "O'Brien.png" -first.gif $'two\nlines.jpg' 'café ÿ.jpeg' 'trip/Ünïcode.png' \
  IMG_0001.JPG IMG_0001.CR2 trip/report.txt trip/report.pdf a.jpg.jpg a.jpg noextension; do
  head -c 3000 /dev/urandom >"$F/bob/work/photos/$photo"
done
files_of() { (cd "$1" && find . -type f -print0 | LC_ALL=C sort -z); }
for line in "${lines[@]}"; do
  person=${line%% *}
  command=${line#* }
  other=alice
  [ "$person" = alice ] && other=bob
  files_of "$F/$person/work" >"$F/before"
  if ! (cd "$F/$person/work" && env -u TERM -u XDG_DATA_HOME HOME="$F/$person/home" \
    PATH="$F/bin:$PATH" bash -c "$command") >"$F/out" 2>&1; then
    fail "First use, $person\$ $command: $(cat "$F/out")"
  fi
  # What the line made and the other is sent.
  while IFS= read -r -d '' made; do
    case $made in *.key | *.VSX) ;; *) continue ;; esac
    mkdir -p "$(dirname "$F/$other/work/$made")"
    cp "$F/$person/work/$made" "$F/$other/work/$made"
  done < <(files_of "$F/$person/work" | LC_ALL=C comm -z -13 "$F/before" -)
done
on_first() { (cd "$F/$1/work" && env -u TERM -u XDG_DATA_HOME HOME="$F/$1/home" "$program" "${@:2}"); }
[ "$(on_first alice book --names)" = Bob ] || fail "First use: Alice's book holds $(on_first alice book --names)"
[ "$(on_first bob book --names)" = Alice ] || fail "First use: Bob's book holds $(on_first bob book --names)"
cmp -s "$F/bob/work/report.txt" "$F/alice/work/report.txt" || fail "First use: report.txt did not reach Alice"
while IFS= read -r -d '' sent; do
  case $sent in *.VSX) continue ;; esac
  cmp -s "$F/bob/work/$sent" "$F/alice/work/$sent" || fail "First use: $sent did not reach Alice"
done < <(cd "$F/bob/work" && find photos -type f -print0)
left=$(cd "$F/alice/work" && find photos -name '*.VSX' -printf x | wc -c)
[ "$left" = 0 ] || fail "First use: $left .VSX files are left in Alice's photos"
photos_of() { (cd "$F/$1/work" && find photos -type f ! -name '*.VSX' | LC_ALL=C sort); }
[ "$(photos_of alice)" = "$(photos_of bob)" ] ||
  fail "First use: Alice's photos are not Bob's: $(diff <(photos_of bob) <(photos_of alice))"
# Bob's folder line run again, as after a stop, finds every file done.
for line in "${lines[@]}"; do
  case $line in "bob "*encrypt*--files0-from*) ;; *) continue ;; esac
  files_of "$F/bob/work" >"$F/before"
  (cd "$F/bob/work" && env -u TERM -u XDG_DATA_HOME HOME="$F/bob/home" \
    PATH="$F/bin:$PATH" bash -c "${line#bob }") >"$F/out" 2>&1 ||
    fail "First use, Bob's folder line run again: $(cat "$F/out")"
  files_of "$F/bob/work" | cmp -s "$F/before" - || fail "First use: Bob's folder line run again made files"
done

[ "$FAILED" = 0 ] || exit 1
echo "readme recipes: passed"
