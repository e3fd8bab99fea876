#!/usr/bin/env bash
# The subcommands through real processes, as one table: every subcommand's
# main path, each refusal with its exit code and nothing written or
# changed, bad command lines, keys pasted with blanks and line breaks,
# several files with one failing (missing, refused, or stopped part way by
# a file-size limit) while the others are done, and host names that CP437
# cannot spell. Every case runs as from cron: TERM unset, no standard input
# and no controlling terminal.
#
# Usage: command_line_test.sh PATH_TO_VSX128
set -u
[ $# -eq 1 ] || { echo "usage: $0 vsx128" >&2; exit 2; }
program=$(command -v "$1") || { echo "no program at $1" >&2; exit 2; }
[ "${program#/}" != "$program" ] || program=$PWD/$program

T=$(mktemp -d "${TMPDIR:-/tmp}/vsx-cli.XXXXXX")
trap 'rm -rf "$T"' EXIT
PASSED=0
FAILED=0

# vsx PERSON_DIR ARG...: the program as the person whose folders are in
# PERSON_DIR (home/, data/, work/), run in work/. Standard input is empty
# unless $INPUT names a file; it comes through a pipe when $PIPED is set.
# A file PERSON_DIR/limit holds a file-size limit in KiB to run it under,
# and PERSON_DIR/umask a umask.
vsx() {
  local dir=$1
  shift
  (cd "$dir/work" && { [ ! -f ../limit ] || ulimit -f "$(cat ../limit)"; } &&
    { [ ! -f ../umask ] || umask "$(cat ../umask)"; } &&
    if [ -n "${PIPED:-}" ]; then
      cat "$INPUT" | env -u TERM HOME="$dir/home" XDG_DATA_HOME="$dir/data" \
        setsid -w "$program" "$@"
    else
      env -u TERM HOME="$dir/home" XDG_DATA_HOME="$dir/data" \
        setsid -w "$program" "$@" <"${INPUT:-/dev/null}"
    fi)
}

new_person() {
  mkdir -p "$1/home" "$1/data" "$1/work"
}

# --- the worlds the cases start from ----------------------------------------

# Bob, to have files made by someone else.
bob=$T/bob
new_person "$bob"
vsx "$bob" key new Bob --yes >/dev/null || exit 1
bob_key=$(vsx "$bob" key | sed -n 2p)

# Alice: her keys; a book of herself, Bob, two Twins with different keys and
# a record with a short key; a letter, a file without extension, a file
# named "key", and .VSX files: from Bob to her, from her to Bob, and one
# that is not encrypted.
alice=$T/start-alice
new_person "$alice"
vsx "$alice" key new Alice --yes >/dev/null || exit 1
alice_key=$(vsx "$alice" key | sed -n 2p)
vsx "$bob" book add Alice "$alice_key" >/dev/null || exit 1
twin1=$(printf '%064d' 0)
twin2=$(printf '%064d' 1)
for record in "Alice $alice_key" "Bob $bob_key" "Twin $twin1" "Twin $twin2 --same-name"; do
  vsx "$alice" book add $record >/dev/null || exit 1
done
printf 'Shorty\r\n0101\r\n' >>"$alice/data/vsx128/c/vsx10/records.dat"
head -c 300000 /dev/urandom >"$alice/work/letter.txt"
printf 'no extension\n' >"$alice/work/notes"
printf 'a file named like a subcommand\n' >"$alice/work/key"
printf 'hello\n' >"$alice/work/plain.VSX"
# Its third byte is not 0: a body cut after two bytes is then known to be
# cut, where a random third byte of 0 would read as a source of two bytes.
{ printf 'MEM'; head -c 199997 /dev/urandom; } >"$bob/work/memo.txt"
vsx "$bob" encrypt --to Alice memo.txt >/dev/null || exit 1
cp "$bob/work/memo.VSX" "$alice/work/from-bob.VSX"
cp "$alice/work/letter.txt" "$alice/work/mine.txt"
vsx "$alice" encrypt --to Bob mine.txt >/dev/null || exit 1
mv "$alice/work/mine.VSX" "$alice/work/to-bob.VSX"
rm "$alice/work/mine.txt"
MEMO=$bob/work/memo.txt
LETTER=$alice/work/letter.txt

# No key pair and no book yet, on a drive C: a first start has made.
nokeys=$T/start-nokeys
new_person "$nokeys"
cp -a "$alice/work/." "$nokeys/work/"
vsx "$nokeys" book >/dev/null || exit 1

# A book of 200 records, the most it holds.
full=$T/start-full
new_person "$full"
cp -a "$alice/data" "$full/"
for i in $(seq 1 200); do printf 'P%d\r\n%s\r\n' "$i" "$twin1"; done >"$full/data/vsx128/c/vsx10/records.dat"

# Every entry of a world and the content of every file.
state() {
  (cd "$1" && find . -mindepth 1 -printf '%y %m %p\n' | LC_ALL=C sort &&
    find . -type f -exec sha256sum {} + | LC_ALL=C sort -k2)
}

# --- checks a case may make, in its world's work folder ----------------------

unchanged() { [ "$(state "$W/..")" = "$BEFORE" ]; }
has() { [ -e "$1" ]; }
lacks() { [ ! -e "$1" ] && [ ! -L "$1" ]; }
same() { cmp -s "$1" "$2"; }
out() { grep -qE -- "$1" "$C/out"; }
err() { grep -qE -- "$1" "$C/err"; }
lines() { [ "$(wc -l <"$C/out")" -eq "$1" ]; }
json() { python3 -c 'import json, sys; json.load(sys.stdin)' <"$C/out"; }
book() { grep -qF -- "$1" "$W/../data/vsx128/c/vsx10/records.dat"; }
# The names that work/ gained since the case started, on one line.
added() { comm -13 <(printf '%s\n' "$NAMES") <(ls -A | LC_ALL=C sort) | tr '\n' ' '; }
# A refusal: the named exit code's message, and nothing touched.
refused() { unchanged && [ ! -s "$C/out" ] && err '^vsx128: '; }

# Names that would act on a terminal: a colour escape, a line break.
printf 'e\033[31mx.txt' >"$T/esc-file"
printf 'two\nlines.VSX' >"$T/lf-vsx"
cat >"$T/esc-result" <<'QUOTED'
'e'$'\033''[31mx.txt' -> 'e'$'\033''[31mx.VSX'
QUOTED
cat >"$T/esc-missing" <<'QUOTED'
vsx128: 'e'$'\033''[31mx.txt': Runtime error 2: file not found: 'e'$'\033''[31mx.txt'
QUOTED
# No byte of the results or the messages acts on a terminal.
inert() { ! LC_ALL=C grep -q '[[:cntrl:]]' "$C/out" "$C/err"; }
# Standard output, or a line of standard error, is the text of $T/FILE.
out_is() { [ "$(cat "$C/out")" = "$(cat "$T/$1")" ]; }
err_has() { grep -qxF -- "$(cat "$T/$1")" "$C/err"; }
# The second entry of info --json is the second FILE, its name's bytes
# recovered.
json_maps_back() {
  python3 -c 'import json, sys
e = json.load(open(sys.argv[1]))[1]
sys.exit(e["argument"] != 2 or e["file"].encode("utf-8", "surrogateescape") != open(sys.argv[2], "rb").read())' \
    "$C/out" "$T/$1"
}

# Names that JSON must escape: a quote and a backslash; every control byte
# a name can hold, and DEL; bytes that are no UTF-8. As a hand-edited book
# record: those a CP437 name can hold, and the byte 255.
printf 'say "hi" \\ back.VSX' >"$T/json-quote"
printf '\001\002\003\004\005\006\007\010\011\012\013\014\015\016\017\020\021\022\023\024\025\026\027\030\031\032\033\034\035\036\037\177.VSX' >"$T/json-control"
printf 'odd\377\300\200\355\240\200\346\227.VSX' >"$T/json-bytes"
printf 'Q\001\177"\\\377z\r\n%064d\r\n' 0 >"$T/json-record"
# Each entry of info --json is the FILE of its argument, its name's bytes
# recovered; ARG... are the files in $T holding each FILE, in order.
json_files_back() {
  python3 -c 'import json, sys
entries = json.load(open(sys.argv[1]))
names = [open(f, "rb").read() for f in sys.argv[2:]]
sys.exit(len(entries) != len(names) or
         any(e["file"].encode("utf-8", "surrogateescape") != names[e["argument"] - 1] for e in entries))' \
    "$C/out" "${@/#/$T/}"
}
# The last record of book --json has the user name of $T/json-record, as
# CP437 spells it.
json_record_back() {
  python3 -c 'import json, sys
sys.exit(json.load(open(sys.argv[1]))[-1]["name"] != "Q\x01\x7f\"\\\u00a0z")' "$C/out"
}

# flip_byte FILE OFFSET: the byte at OFFSET becomes another.
flip_byte() {
  python3 -c 'import sys
with open(sys.argv[1], "r+b") as f:
    f.seek(int(sys.argv[2])); b = f.read(1)[0]; f.seek(int(sys.argv[2])); f.write(bytes([b ^ 1]))' "$1" "$2"
}

# --- the table ------------------------------------------------------------
# name | world | set-up (in work/) | input | arguments | exit code | checks
# An input "pipe:NAME" comes through a pipe, "NAME" as a file; both are
# $T/NAME.
spaced_key="${bob_key:0:16} ${bob_key:16:16}
${bob_key:32:16}	${bob_key:48}"
printf 'Dave\r\n%s\n%s\n' "${bob_key:0:40}" "${bob_key:40}" >"$T/record-input"
printf '%s' "$spaced_key" >"$T/spaced-key"
vsx "$alice" key >"$T/alice-key-lines"
: >"$T/empty-input"
printf 'A\nB' >"$T/lf-name"
printf '\033[2J' >"$T/esc-name"
printf 'Da\rve\n%s\n' "$bob_key" >"$T/cr-record"
# Host names that CP437 cannot spell: letters it lacks, a byte that is no
# UTF-8, a '\' and a leading "c:" that belong to the name.
printf 'odd\377' >"$T/odd-base"
printf 'odd\377.txt' >"$T/odd-txt"
printf 'odd\377.VSX' >"$T/odd-vsx"
host_names="日本 'a\\b' c:z \"\$(cat $T/odd-base)\""
# What pipes carry: the letter, Bob's memo to Alice and hers to him as
# .VSX, and a file that is no .VSX.
cp "$LETTER" "$T/letter"
cp "$alice/work/from-bob.VSX" "$T/from-bob"
cp "$alice/work/to-bob.VSX" "$T/to-bob"
printf 'hello\n' >"$T/plain"
printf 'x.a\a' >"$T/bell-name"
# Books to import: Bob's as book export writes it, both ways (Alice, and a
# Zoë whose name is beyond ASCII); new records (a key with a blank in it, a JSON string with escapes, members other than name and key);
# Bob again with his own key, or with another; one name twice with two
# keys; a bad key; a name with no key line; JSON that is not a book.
vsx "$bob" book add Zoë "$twin1" >/dev/null || exit 1
vsx "$bob" book export >"$T/bob-export" || exit 1
vsx "$bob" book export --json >"$T/bob-export-json" || exit 1
carol_key=$(printf '%032d%032d' 0 1)
printf 'Carol\r\n%s %s\n\n\nDave\n%s\n' "${carol_key:0:32}" "${carol_key:32}" "$twin2" \
  >"$T/import-lines"
printf '[{"slot": 9, "name": "Car\\u006fl", "key": "%s"}, {"key": "%s", "name": "Dave"}]\n' \
  "$carol_key" "$twin2" >"$T/import-json"
printf 'Bob\n%s\nCarol\n%s\n' "$bob_key" "$carol_key" >"$T/import-bob-again"
printf 'Carol\n%s\nBob\n%s\n' "$carol_key" "$twin1" >"$T/import-bob-other-key"
printf 'Carol\n%s\nCarol\n%s\n' "$carol_key" "$twin1" >"$T/import-name-twice"
printf 'Carol\n%s\nDave\n0101\n' "$carol_key" >"$T/import-bad-key"
printf 'Carol\n%s\nDave\n' "$carol_key" >"$T/import-no-key-line"
printf '[{"name": "Carol", "key": "%s"},]\n' "$carol_key" >"$T/import-bad-json"
printf 'Carol\n%s\nDave\n%s\n' "$carol_key" "$twin2" >"$T/import-two-new"

# The .VSX that encrypt makes beside letter.txt, to hold the others to.
letter_vsx() { vsx "$W/.." encrypt --to Bob letter.txt >/dev/null; }

CASES=$(
  cat <<EOF
key prints name and key|alice|||key|0|out '^Alice$' && out '^$alice_key$' && lines 2 && unchanged
key without a key pair|nokeys|||key|10|refused
key new refuses to replace without --yes|alice|||key new Zoe|13|refused
key new --yes replaces the pair|alice|||key new Zoe --yes|0|out '^Zoe$' && lines 2 && [ "\$(vsx "\$W/.." key | head -n1)" = Zoe ] && [ "\$(vsx "\$W/.." key | tail -n1)" != "$alice_key" ]
key new without a pair needs no --yes|nokeys|||key new Zoe|0|lines 2 && has ../data/vsx128/c/vsx.dat
key restore puts back the very pair that key printed|nokeys|||key restore Alice $alice_key|0|out '^Alice$' && lines 2 && same ../data/vsx128/c/vsx.dat "$alice/data/vsx128/c/vsx.dat" && same ../data/vsx128/c/vsx10/pdata.dat "$alice/data/vsx128/c/vsx10/pdata.dat"
key restore -, the two lines of key on standard input|nokeys||alice-key-lines|key restore -|0|same ../data/vsx128/c/vsx.dat "$alice/data/vsx128/c/vsx.dat" && same ../data/vsx128/c/vsx10/pdata.dat "$alice/data/vsx128/c/vsx10/pdata.dat"
key restore refuses to replace a pair without --yes|alice|||key restore Bob $bob_key|13|refused
key restore --yes replaces the pair|alice|||key restore Bob $bob_key --yes|0|same ../data/vsx128/c/vsx.dat "$bob/data/vsx128/c/vsx.dat"
key restore, a key that is not 64 digits, refused as book add refuses it|nokeys|||key restore Alice ${alice_key:1}|64|refused
key restore -, nothing on standard input|nokeys||empty-input|key restore -|64|refused
book lists slot, name and key, and names the damaged line|alice|||book|18|lines 5 && out '^  2  Bob {19}$bob_key$' && out '^  5  Shorty {16}0101$' && err 'records.dat: line 10 .record 5.: the key line is not 64 digits 0 and 1 .it has 4 characters.$' && unchanged
book --json|alice|||book --json|18|json && out '"slot": 3, "name": "Twin"' && unchanged
book --json of a name holding a quote, a backslash, control bytes and DEL|alice|cat $T/json-record >>../data/vsx128/c/vsx10/records.dat||book --json|18|json && json_record_back && unchanged
book check of a damaged book names only its damage|alice|||book check|18|[ ! -s "\$C/out" ] && err 'line 10 .record 5.' && unchanged
book check of a sound book|alice|sed -i 9,10d ../data/vsx128/c/vsx10/records.dat||book check|0|out '^the address book is sound: 4 records$'
book of no book|nokeys|||book --json|0|out '^\[\]$'
book --names, each user name once in the book's order|alice|||book --names|0|[ "\$(tr '\n' , <"\$C/out")" = Alice,Bob,Twin,Shorty, ] && unchanged
book --names with --json|alice|||book --names --json|64|refused
book add|alice|||book add Dave $bob_key|0|out '^added Dave$' && book "Shorty"\$'\r\n0101\r\nDave\r\n'"$bob_key"\$'\r\n'
book add, key pasted with blanks and line breaks|alice|||book add Dave @spaced-key|0|book "Dave"\$'\r\n'"$bob_key"\$'\r\n'
book add -, name and key from standard input|alice||record-input|book add -|0|book "Dave"\$'\r\n'"$bob_key"\$'\r\n'
book add NAME -, key from standard input|alice||spaced-key|book add Dave -|0|out '^added Dave$' && book "Dave"\$'\r\n'"$bob_key"\$'\r\n'
book add NAME -, nothing on standard input|alice||empty-input|book add Dave -|64|refused && err 'has 0 digits'
book add -, nothing on standard input|alice||empty-input|book add -|64|refused
book add, key too short|alice|||book add Dave ${bob_key:1}|64|refused && err 'has 63 digits'
book add, key too long|alice|||book add Dave ${bob_key}0|64|refused && err 'has 65 digits'
book add, key not all digits, by its code|alice|||book add Dave ${bob_key:1}x|64|refused && err "character code 120 \('x'\) at position 64"
book add, name the book cannot hold|alice|||book add Dave€ $bob_key|64|refused && err 'U\+20AC'
book add, a line feed in the name (it split the record)|alice|||book add @lf-name $bob_key|64|refused && err 'character code 10 .* at position 2'
book add, a carriage return in the name from standard input|alice||cr-record|book add -|64|refused && err 'character code 13'
book add, an escape in the name|alice|||book add @esc-name $bob_key|64|refused && err 'character code 27'
book add, a name the header cannot carry|alice|||book add Cent¢ $bob_key|64|refused && err 'character code 155 ..¢.. at position 5, which a .VSX header cannot carry'
book add, a name of 21 characters is refused, not cut|alice|||book add ABCDEFGHIJKLMNOPQRSTU $bob_key|64|refused && err 'has 21 characters'
book add, a name of 20 characters|alice|||book add ABCDEFGHIJKLMNOPQRST $bob_key|0|book "ABCDEFGHIJKLMNOPQRST"\$'\r\n'"$bob_key"
book add, an empty name|alice|||book add @empty-input $bob_key|64|refused && err 'is empty'
book add, a name already there with another key|alice|||book add Bob $alice_key|16|refused && err 'slots 2; --same-name'
book add --same-name adds it|alice|||book add Bob $alice_key --same-name|0|book "Bob"\$'\r\n'"$alice_key"
book add, a record already there adds nothing|alice|||book add Bob $bob_key|0|unchanged && out '^already in the book: Bob$'
book add, the 201st record|full|||book add Dave $bob_key|15|refused && err 'holds 200 records'
book add, the 200th record|full|sed -i 1,2d ../data/vsx128/c/vsx10/records.dat||book add Dave $bob_key|0|[ "\$(wc -l <../data/vsx128/c/vsx10/records.dat)" -eq 400 ] && book "Dave"
key new, a control character in the name|alice|||key new @esc-name --yes|64|refused && err 'character code 27'
key new, a name of 21 characters|nokeys|||key new ABCDEFGHIJKLMNOPQRSTU|64|refused
info|alice|||info from-bob.VSX|0|out '^from-bob.VSX: to "Alice", from "Bob", extension ".txt", 200000 bytes, for you$' && unchanged
info, not for you|alice|||info to-bob.VSX|0|out 'not for you$' && unchanged
info --json, several files|alice|||info --json from-bob.VSX to-bob.VSX|0|json && out '"forYou": true' && out '"forYou": false' && unchanged
info, not a .VSX|alice|||info plain.VSX|11|refused
info, one of several not a .VSX|alice|||info plain.VSX from-bob.VSX|11|out 'for you$' && err 'plain.VSX: not a .VSX' && unchanged
encrypt|alice|||encrypt --to Bob letter.txt|0|out '^letter.txt -> letter.VSX$' && same letter.txt "$LETTER" && vsx "\$W/.." info letter.VSX | grep -q 'to "Bob", from "Alice", extension ".txt", 300000 bytes, not for you'
encrypt a file named like a subcommand|alice|||encrypt --to Bob ./key|0|has key.VSX
encrypt a file named none, the menus' word for no file|alice|printf x >none||encrypt --to Bob none|0|out '^none -> none.VSX$' && has none.VSX
encrypt, several files, one missing|alice|||encrypt --to Bob letter.txt missing.txt notes|2|has letter.VSX && has notes.VSX && lines 2 && err '^vsx128: missing.txt: Runtime error 2: '
encrypt, host names CP437 cannot spell|alice|for f in $host_names; do printf %s "\$f" >"\$f.txt"; done||encrypt --to Alice 日本.txt a\\b.txt c:z.txt @odd-txt|0|lines 4 && out '^日本.txt -> 日本.VSX$' && out '^c:z.txt -> c:z.VSX$' && has 'a\\b.VSX' && has "\$(cat $T/odd-vsx)" && lacks ../data/vsx128/c/z.VSX
encrypt, several files, one too large for the file-size limit|alice|head -c 3000000 /dev/urandom >big.txt && echo 1024 >../limit||encrypt --to Bob letter.txt big.txt notes|101|[ "\$(added)" = "letter.VSX notes.VSX " ] && lines 2 && err '^vsx128: big.txt: Runtime error 101: '
encrypt, files of one base name: the first given makes the .VSX|alice|cp letter.txt report.txt && printf dat >report.dat && printf md >report.md||encrypt --to Bob report.txt ./report.dat report.md|13|[ "\$(added)" = "report.VSX " ] && vsx "\$W/.." info report.VSX | grep -q 'extension ".txt", 300000 bytes' && lines 1 && err '^vsx128: ./report.dat: ./report.VSX is already there' && err '^vsx128: report.md: report.VSX is already there'
encrypt, no such recipient|alice|||encrypt --to Carol letter.txt|12|refused
encrypt, several recipients of the name|alice|||encrypt --to Twin letter.txt|12|refused && err 'slots 3, 4'
encrypt --slot picks one of several records of a name|alice|vsx "\$W/.." book add Bob $twin1 --same-name >/dev/null||encrypt --to Bob --slot 2 letter.txt|0|vsx "$bob" info "\$W/letter.VSX" | grep -q 'for you\$'
encrypt --slot, the other record of the name|alice|vsx "\$W/.." book add Bob $twin1 --same-name >/dev/null||encrypt --to Bob --slot 6 letter.txt|0|vsx "$bob" info "\$W/letter.VSX" | grep -q 'not for you\$'
encrypt, several records of a name with other keys|alice|vsx "\$W/.." book add Bob $twin1 --same-name >/dev/null||encrypt --to Bob letter.txt|12|[ ! -e letter.VSX ] && err 'slots 2, 6; choose one with --slot N'
encrypt --slot of another name's record|alice|||encrypt --to Twin --slot 5 letter.txt|12|refused && err 'slot 5 holds no record of this user name; its records are in slots 3, 4'
encrypt, a name in another case gets a hint|alice|||encrypt --to bob letter.txt|12|refused && err "did you mean 'Bob'\\?"
encrypt, a name one letter off gets a hint|alice|||encrypt --to Alcie letter.txt|12|refused && err "did you mean 'Alice'\\?"
encrypt, a name far from every record gets none|alice|||encrypt --to Zed letter.txt|12|refused && ! err 'did you mean'
encrypt, a damaged record's name is no hint|alice|printf 'Zq\033\r\n%s\r\n' $twin1 >>../data/vsx128/c/vsx10/records.dat||encrypt --to Zq letter.txt|12|[ ! -e letter.VSX ] && ! err 'did you mean'
book delete, a name in another case gets a hint|alice|||book delete TWIN|12|refused && err "did you mean 'Twin'\\?"
encrypt, recipient key not 64 digits|alice|||encrypt --to Shorty letter.txt|12|refused
encrypt, already encrypted|alice|||encrypt --to Bob from-bob.VSX|11|refused
encrypt, name in use|alice|printf x >letter.VSX||encrypt --to Bob letter.txt|13|refused
encrypt without a key pair|nokeys|||encrypt --to Bob letter.txt|10|refused
decrypt|alice|||decrypt from-bob.VSX|0|out '^from-bob.VSX -> from-bob.txt$' && same from-bob.txt "$MEMO" && lacks from-bob.VSX
decrypt --keep|alice|||decrypt --keep from-bob.VSX|0|same from-bob.txt "$MEMO" && has from-bob.VSX
decrypt, name in use|alice|printf mine >from-bob.txt||decrypt from-bob.VSX|13|refused && err 'from-bob.txt is already there'
decrypt --force replaces it|alice|printf mine >from-bob.txt||decrypt --force from-bob.VSX|0|same from-bob.txt "$MEMO" && lacks from-bob.VSX
decrypt under umask 000: the restored file is the owner's alone|alice|echo 000 >../umask||decrypt from-bob.VSX|0|same from-bob.txt "$MEMO" && [ "\$(stat -c %a from-bob.txt)" = 600 ]
decrypt --force under umask 000 over a file open to all: the owner's alone|alice|echo 000 >../umask && printf mine >from-bob.txt && chmod 666 from-bob.txt||decrypt --force from-bob.VSX|0|same from-bob.txt "$MEMO" && [ "\$(stat -c %a from-bob.txt)" = 600 ]
decrypt --force, a folder of the name|alice|mkdir from-bob.txt||decrypt --force from-bob.VSX|13|refused
encrypt, a name holding a colour escape: shown quoted|alice|cp letter.txt "\$(cat $T/esc-file)"||encrypt --to Bob @esc-file|0|inert && out_is esc-result
encrypt, a missing name holding a colour escape: the message quotes it|alice|||encrypt --to Bob @esc-file|2|inert && err_has esc-missing
info, a name holding a line break: one line|alice|cp from-bob.VSX "\$(cat $T/lf-vsx)"||info @lf-vsx|0|inert && lines 1 && out "^'two'"
info --json, names holding quotes, backslashes, every control byte, DEL and bytes that are no UTF-8|alice|for n in json-quote json-control json-bytes; do cp from-bob.VSX "\$(cat $T/\$n)"; done||info --json @json-quote @json-control @json-bytes|0|json && json_files_back json-quote json-control json-bytes && unchanged
info --json, a name that is no UTF-8: its argument and bytes come back|alice|cp from-bob.VSX "\$(cat $T/odd-vsx)"||info --json from-bob.VSX @odd-vsx|0|json && json_maps_back odd-vsx
encrypt, a folder: no file to read|alice|mkdir dir.txt||encrypt --to Bob dir.txt|5|unchanged && err '^vsx128: dir.txt: Runtime error 5: '
encrypt, a pipe: no file to read, and no wait|alice|mkfifo pipe.txt||encrypt --to Bob pipe.txt|5|unchanged && err '^vsx128: pipe.txt: Runtime error 5: '
decrypt, a folder|alice|mkdir dir.VSX||decrypt dir.VSX|5|unchanged && err '^vsx128: dir.VSX: Runtime error 5: '
decrypt, a pipe|alice|mkfifo pipe.VSX||decrypt pipe.VSX|5|unchanged && err '^vsx128: pipe.VSX: Runtime error 5: '
encrypt, a name that is not there|alice|||encrypt --to Bob gone.txt|2|unchanged && err "^vsx128: gone.txt: Runtime error 2: "
decrypt, a name that is not there|alice|||decrypt gone.VSX|2|unchanged && err '^vsx128: gone.VSX: Runtime error 2: '
decrypt, keys are a mismatch|alice|||decrypt to-bob.VSX|14|refused
decrypt, a .VSX cut just after its header|alice|head -c \$((\$(stat -c %s from-bob.VSX) - 200000)) from-bob.VSX >cut.VSX||decrypt cut.VSX|100|lacks cut.txt && has cut.VSX && [ -z "\$(added)" ] && err '^vsx128: cut.VSX: Runtime error 100: '
decrypt, a .VSX cut two bytes into its body|alice|head -c \$((\$(stat -c %s from-bob.VSX) - 199998)) from-bob.VSX >cut.VSX||decrypt cut.VSX|100|lacks cut.txt && has cut.VSX && [ -z "\$(added)" ]
decrypt, a first body byte changed|alice|cp from-bob.VSX bad.VSX && flip_byte bad.VSX \$((\$(stat -c %s bad.VSX) - 200000))||decrypt bad.VSX|100|lacks bad.txt && has bad.VSX && [ -z "\$(added)" ]
decrypt, not a .VSX|alice|||decrypt plain.VSX|11|refused
decrypt without a key pair|nokeys|||decrypt from-bob.VSX|10|refused
decrypt, several files, one failing|alice|cp from-bob.VSX two.VSX||decrypt plain.VSX from-bob.VSX two.VSX|11|same from-bob.txt "$MEMO" && same two.txt "$MEMO" && lacks two.VSX && has plain.VSX && lines 2
decrypt, several failing: the first file's code|alice|||decrypt to-bob.VSX plain.VSX from-bob.VSX|14|same from-bob.txt "$MEMO" && lines 1 && err '^vsx128: to-bob.VSX: the keys' && err '^vsx128: plain.VSX: not a'
decrypt, several files, one too large for the file-size limit|alice|head -c 3000000 /dev/urandom >big.txt && vsx "\$W/.." encrypt --to Alice big.txt >/dev/null && rm big.txt && cp from-bob.VSX two.VSX && echo 1024 >../limit||decrypt from-bob.VSX big.VSX two.VSX|101|[ "\$(added)" = "from-bob.txt two.txt " ] && has big.VSX && lacks two.VSX && same two.txt "$MEMO" && lines 2 && err '^vsx128: big.VSX: Runtime error 101: '
decrypt, files of one base name: the first given makes the file|alice|cp from-bob.VSX x.VSX && cp from-bob.VSX x.vsx||decrypt x.VSX x.vsx|13|same x.txt "$MEMO" && lacks x.VSX && has x.vsx && lines 1 && err '^vsx128: x.vsx: x.txt is already there'
decrypt, host names CP437 cannot spell|alice|mkdir ../keep && for f in $host_names; do printf %s "\$f" >"\$f.txt" && cp -- "\$f.txt" ../keep/ && vsx "\$W/.." encrypt --to Alice -- "\$f.txt" >/dev/null && rm -- "\$f.txt" && continue; exit 1; done||decrypt 日本.VSX a\\b.VSX c:z.VSX @odd-vsx|0|lines 4 && for f in $host_names; do same "\$f.txt" "../keep/\$f.txt" && lacks "\$f.VSX" && continue; exit 1; done
unknown subcommand option|alice|||book --keep|64|refused
encrypt without --to|alice|||encrypt letter.txt|64|refused
decrypt without files|alice|||decrypt --force|64|refused
unknown option|alice|||decrypt --frob from-bob.VSX|64|refused
extra argument|alice|||key Alice|64|refused
missing argument|alice|||book delete|64|refused
--slot not a number|alice|||book delete Twin --slot x|64|refused
option given twice|alice|||encrypt --to Bob --to Bob letter.txt|64|refused
help of a subcommand|alice|||book --help|0|out 'vsx128 book add NAME KEY' && unchanged
encrypt -r, the short --to|alice|||encrypt -r Bob letter.txt|0|out '^letter.txt -> letter.VSX$'
encrypt - from a pipe: the same bytes as encrypt beside the file|alice||pipe:letter|encrypt -r Bob --name letter.txt -|0|letter_vsx && same "\$C/out" letter.VSX
encrypt - from a file on standard input|alice||letter|encrypt -r Bob --name letter.txt -|0|letter_vsx && same "\$C/out" letter.VSX
encrypt - without --name stores no extension|alice||pipe:letter|encrypt -r Bob -|0|grep -q '^standard input: to "Bob", from "Alice", extension "", 300000 bytes, not for you$' <<<"\$(INPUT=\$C/out vsx "\$W/.." info -)"
encrypt - -o FILE|alice||pipe:letter|encrypt -r Bob - --name letter.txt -o sent.VSX|0|out '^standard input -> sent.VSX$' && letter_vsx && same sent.VSX letter.VSX
encrypt -o - FILE writes only standard output|alice|||encrypt -r Bob -o - letter.txt|0|[ -z "\$(added)" ] && letter_vsx && same "\$C/out" letter.VSX
encrypt -o FILE|alice|||encrypt -r Bob -o sent.VSX letter.txt|0|out '^letter.txt -> sent.VSX$' && [ "\$(added)" = "sent.VSX " ] && letter_vsx && same sent.VSX letter.VSX
encrypt -o FILE of a name in use|alice|printf x >sent.VSX||encrypt -r Bob -o sent.VSX letter.txt|13|refused && err 'sent.VSX is already there; --force replaces it'
encrypt -o FILE --force replaces it|alice|printf x >sent.VSX||encrypt -r Bob -o sent.VSX --force letter.txt|0|letter_vsx && same sent.VSX letter.VSX
encrypt -o naming the file itself|alice|||encrypt -r Bob -o letter.txt --force letter.txt|13|refused && err '-o names the file being encrypted'
encrypt --force without -o FILE|alice|||encrypt -r Bob --force letter.txt|64|refused && err '--force replaces only a file given with -o'
encrypt - beside another file|alice||pipe:letter|encrypt -r Bob - notes|64|refused && err "'-' \\(standard input\\) must be the only file"
encrypt -o of several files|alice|||encrypt -r Bob -o x.VSX letter.txt notes|64|refused && err '-o takes one input'
encrypt --name of a file|alice|||encrypt -r Bob --name x.txt letter.txt|64|refused && err '--name is for standard input'
encrypt --name without an extension a file can take|alice||pipe:letter|encrypt -r Bob --name @bell-name -|64|refused && err 'has no extension a file can take'
encrypt - to no such recipient|alice||pipe:letter|encrypt -r Carol -|12|refused
encrypt - -o FILE stopped part way by the file-size limit|alice|echo 64 >../limit|pipe:letter|encrypt -r Bob - -o sent.VSX|101|unchanged && err '^vsx128: standard input: Runtime error 101: '
decrypt - from a pipe|alice||pipe:from-bob|decrypt -|0|same "\$C/out" "$MEMO" && unchanged
decrypt - -o FILE|alice||pipe:from-bob|decrypt - -o memo.txt|0|out '^standard input -> memo.txt$' && same memo.txt "$MEMO" && [ "\$(stat -c %a memo.txt)" = 600 ]
decrypt -o - keeps the .VSX|alice|||decrypt -o - from-bob.VSX|0|same "\$C/out" "$MEMO" && unchanged
decrypt -o FILE|alice|||decrypt -o memo.txt from-bob.VSX|0|out '^from-bob.VSX -> memo.txt$' && same memo.txt "$MEMO" && lacks from-bob.VSX
decrypt -o FILE --keep|alice|||decrypt -o memo.txt --keep from-bob.VSX|0|same memo.txt "$MEMO" && has from-bob.VSX
decrypt -o FILE of a name in use|alice|printf mine >memo.txt||decrypt -o memo.txt from-bob.VSX|13|refused && err 'memo.txt is already there; --force replaces it'
decrypt -o FILE --force replaces it|alice|printf mine >memo.txt||decrypt -o memo.txt --force from-bob.VSX|0|same memo.txt "$MEMO" && lacks from-bob.VSX
decrypt -o naming the .VSX itself|alice|||decrypt -o from-bob.VSX --force from-bob.VSX|13|refused && err '-o names the .VSX being decrypted'
decrypt -o FILE stopped part way by the file-size limit|alice|echo 64 >../limit||decrypt -o memo.txt from-bob.VSX|101|unchanged && err '^vsx128: from-bob.VSX: Runtime error 101: '
decrypt - not a .VSX|alice||pipe:plain|decrypt -|11|refused && err '^vsx128: standard input: not a .VSX'
decrypt -, keys are a mismatch|alice||pipe:to-bob|decrypt - -o memo.txt|14|refused
decrypt - without a key pair|nokeys||pipe:from-bob|decrypt -|10|refused
info - from a pipe|alice||pipe:from-bob|info -|0|out '^standard input: to "Alice", from "Bob", extension ".txt", 200000 bytes, for you$' && unchanged
info - --json|alice||pipe:from-bob|info --json -|0|json && out '"file": "standard input"' && out '"bodyBytes": 200000'
info - not a .VSX|alice||pipe:plain|info -|11|refused
book export, two-line records, of a book with a damaged record|alice|||book export|18|lines 10 && [ "\$(sed -n 3p "\$C/out")" = Bob ] && [ "\$(sed -n 4p "\$C/out")" = "$bob_key" ] && [ "\$(sed -n 10p "\$C/out")" = 0101 ] && err 'line 10 \\(record 5\\)' && unchanged
book export --json is book --json|alice|||book export --json|18|json && [ "\$(cat "\$C/out")" = "\$(vsx "\$W/.." book --json 2>/dev/null)" ] && unchanged
book export of no book|nokeys|||book export|0|[ ! -s "\$C/out" ] && unchanged
book import of an export, back as it was|nokeys||bob-export|book import -|0|out '^added Zoë$' && out '^imported: 2 added, 0 skipped$' && [ "\$(vsx "\$W/.." book export)" = "\$(cat $T/bob-export)" ]
book import FILE of a JSON export|nokeys|cp $T/bob-export-json mine.json||book import mine.json|0|[ "\$(vsx "\$W/.." book export)" = "\$(cat $T/bob-export)" ]
book import - of a JSON export through a pipe|nokeys||pipe:bob-export-json|book import -|0|[ "\$(vsx "\$W/.." book export --json)" = "\$(cat $T/bob-export-json)" ]
book import, two-line records with blanks, CR and blank lines|alice||import-lines|book import -|0|book "Shorty"\$'\r\n0101\r\nCarol\r\n'"$carol_key"\$'\r\nDave\r\n'"$twin2"\$'\r\n'
book import, JSON with escapes and a slot|alice||import-json|book import -|0|book "Shorty"\$'\r\n0101\r\nCarol\r\n'"$carol_key"\$'\r\nDave\r\n'
book import skips and counts a record there already|alice||import-bob-again|book import -|0|out '^skipped, already in the book: Bob$' && out '^added Carol$' && out '^imported: 1 added, 1 skipped$' && [ "\$(grep -c '^Bob' ../data/vsx128/c/vsx10/records.dat)" = 1 ]
book import of a name there with another key|alice||import-bob-other-key|book import -|16|refused && err 'Bob\\): this user name is in the book.* with another key, in slots 2; --same-name' && err 'nothing was imported'
book import --same-name adds it|alice||import-bob-other-key|book import --same-name -|0|out '^imported: 2 added, 0 skipped$' && book "Bob"\$'\r\n'"$twin1"
book import of one name twice with two keys|nokeys||import-name-twice|book import -|16|refused
book import of a bad key: nothing of it|nokeys||import-bad-key|book import -|64|refused && err 'line 3 \\(Dave\\): .*64 digits'
book import of a name with no key line|nokeys||import-no-key-line|book import -|64|refused && err 'line 3: a user name with no key line'
book import of JSON that is not a book|nokeys||import-bad-json|book import -|64|refused && err '^vsx128: standard input: line 1: '
book import past the 200th record: none of them|full|head -n 398 ../data/vsx128/c/vsx10/records.dat >b && mv b ../data/vsx128/c/vsx10/records.dat|import-two-new|book import -|15|refused && err 'Dave\\): the address book would hold more than 200'
book import of no such file|nokeys|||book import missing.txt|2|refused
book import without a source|nokeys|||book import|64|refused
subword mistyped|alice|||book ad Dave $bob_key|64|refused && err "unexpected argument 'ad'; did you mean 'vsx128 book add'\\?"
file operand that looks like a mistyped command|alice|||decrypt --keep ifno from-bob.VSX|2|has from-bob.txt && err "^vsx128: ifno: Runtime error 2: .*; did you mean 'vsx128 info'\\?"
first word a mistyped command|alice|||encrpyt --to Bob letter.txt|64|refused && err "no command or file is named 'encrpyt'; did you mean 'vsx128 encrypt'"
first word an existing file: the screens open it, and find no terminal there|alice|printf x >bok||bok|2|unchanged && err 'needs a full-screen terminal'
./ before a first word that names nothing: the screens open it|alice|||./bok|2|unchanged && err 'needs a full-screen terminal'
EOF
)

n=0
while IFS='|' read -r name world setup input args code checks; do
  n=$((n + 1))
  C=$T/case$n
  mkdir -p "$C"
  cp -a "$T/start-$world" "$C/w"
  W=$C/w/work
  (cd "$W" && eval "$setup")
  BEFORE=$(state "$W/..")
  NAMES=$(cd "$W" && ls -A | LC_ALL=C sort)
  # Arguments are split at blanks; @FILE stands for the text in $T/FILE.
  read -r -a words <<<"$args"
  argv=()
  for word in "${words[@]}"; do
    if [[ $word == @* ]]; then argv+=("$(cat "$T/${word#@}")"); else argv+=("$word"); fi
  done
  piped=
  [[ $input != pipe:* ]] || piped=1
  input=${input#pipe:}
  PIPED=$piped INPUT=${input:+$T/$input} vsx "$C/w" "${argv[@]}" >"$C/out" 2>"$C/err"
  rc=$?
  if [ "$rc" != "$code" ]; then
    echo "FAIL $name: exit code $rc, wanted $code"
    sed 's/^/    /' "$C/err" | head -n 5
    FAILED=$((FAILED + 1))
  elif ! (cd "$W" && eval "$checks"); then
    echo "FAIL $name: $checks"
    sed 's/^/    out: /' "$C/out" | head -n 5
    sed 's/^/    err: /' "$C/err" | head -n 5
    FAILED=$((FAILED + 1))
  else
    echo "PASS $name"
    PASSED=$((PASSED + 1))
  fi
done <<<"$CASES"

# With TERM=dumb and with no terminal at all the output is the same.
for term in dumb ''; do
  got=$(cd "$alice/work" && env TERM=$term HOME="$alice/home" XDG_DATA_HOME="$alice/data" \
    "$program" book </dev/null 2>&1)
  if [ "$got" = "$(vsx "$alice" book 2>&1)" ]; then
    PASSED=$((PASSED + 1))
  else
    echo "FAIL book with TERM='$term': $got"
    FAILED=$((FAILED + 1))
  fi
done

# Through pipes from end to end: what encrypt writes, decrypt reads back,
# and the files of Alice's world stay as they were.
as_alice() { env -u TERM HOME="$alice/home" XDG_DATA_HOME="$alice/data" "$program" "$@"; }
before=$(state "$alice")
if cmp -s <(cd "$alice/work" && cat "$LETTER" | as_alice encrypt -r Alice - | as_alice decrypt -) \
  "$LETTER" && [ "$(state "$alice")" = "$before" ]; then
  PASSED=$((PASSED + 1))
else
  echo "FAIL encrypt - | decrypt -: the bytes differ, or a file changed"
  FAILED=$((FAILED + 1))
fi

# Many files at once, on one stream: what is told of each file, its message
# or its result, comes in the order the files were given, whichever thread
# did it and whenever its group was named. A missing file fails at once, a
# file made is told of only once its group is named, and a refusal found
# as the name is given (the second of two files that make one name) comes
# last of all: the transcript must still follow the arguments.
C=$T/ordered
cp -a "$T/start-alice" "$C"
(cd "$C/work" && printf 'one\n' >n1.txt && printf 'two\n' >n2.txt && printf 'x\n' >twice.txt &&
  printf 'y\n' >twice.dat && env -u TERM HOME="$C/home" XDG_DATA_HOME="$C/data" \
  "$program" encrypt --to Alice twice.txt missing1 n1.txt twice.dat missing2 n2.txt \
  </dev/null >"$C/told" 2>&1)
rc=$?
cat >"$T/ordered-want" <<'TOLD'
twice.txt -> twice.VSX
vsx128: missing1: Runtime error 2: file not found: missing1
n1.txt -> n1.VSX
vsx128: twice.dat: twice.VSX is already there
vsx128: missing2: Runtime error 2: file not found: missing2
n2.txt -> n2.VSX
TOLD
if [ "$rc" = 2 ] && diff "$T/ordered-want" "$C/told" >/dev/null; then
  PASSED=$((PASSED + 1))
else
  echo "FAIL messages and results of many files in their order (exit code $rc):"
  diff "$T/ordered-want" "$C/told" | sed 's/^/    /'
  FAILED=$((FAILED + 1))
fi

# From a cron line that closed every standard stream: the messages of a
# file that fails must not land in the files being made meanwhile.
C=$T/closed
cp -a "$T/start-alice" "$C"
(cd "$C/work" && env -u TERM HOME="$C/home" XDG_DATA_HOME="$C/data" \
  "$program" encrypt --to Alice missing1 letter.txt missing2 notes missing3 <&- >&- 2>&-)
rc=$?
mkdir "$C/back" && mv "$C/work/letter.VSX" "$C/work/notes.VSX" "$C/back/"
(cd "$C/back" && env -u TERM HOME="$C/home" XDG_DATA_HOME="$C/data" \
  "$program" decrypt letter.VSX notes.VSX </dev/null >/dev/null 2>&1)
if [ "$rc" = 2 ] && cmp -s "$C/back/letter.txt" "$LETTER" && cmp -s "$C/back/notes" "$C/work/notes"; then
  PASSED=$((PASSED + 1))
else
  echo "FAIL closed standard streams: exit code $rc, or a file made then differs"
  FAILED=$((FAILED + 1))
fi

# Output that cannot be written: standard output on a full disk
# (/dev/full) or a pipe whose reader is gone while SIGPIPE is ignored, for
# every command that prints. The work is done all the same (a file made is
# whole), but the exit code is 19, with one line saying why.
closed_pipe() {
  python3 -c 'import os, signal, subprocess, sys
r, w = os.pipe()
os.close(r)
signal.signal(signal.SIGPIPE, signal.SIG_IGN)
sys.exit(subprocess.call(sys.argv[1:], stdout=w, restore_signals=False))' "$@"
}
# Alice's book holds a damaged record, whose own exit code would come
# first: the book's commands list the full book, which has none.
# world | arguments | checks (in work/) after the run
OUTPUT_CASES=$(
  cat <<EOF
alice|key|true
full|book|true
full|book --json|true
full|book --names|true
alice|info from-bob.VSX|true
alice|info --json from-bob.VSX|true
alice|encrypt --to Bob letter.txt|has letter.VSX
alice|decrypt --keep from-bob.VSX|same from-bob.txt "$MEMO"
alice|key new Zoe --yes|[ "\$(vsx "\$W/.." key | head -n1)" = Zoe ]
alice|--help|true
alice|--version|true
EOF
)
n=0
while IFS='|' read -r world args checks; do
  for sink in full pipe; do
    n=$((n + 1))
    C=$T/output$n
    mkdir -p "$C"
    cp -a "$T/start-$world" "$C/w"
    W=$C/w/work
    read -r -a argv <<<"$args"
    if [ "$sink" = full ]; then
      (cd "$W" && env -u TERM HOME="$C/w/home" XDG_DATA_HOME="$C/w/data" \
        "$program" "${argv[@]}" </dev/null >/dev/full 2>"$C/err")
    else
      (cd "$W" && closed_pipe env -u TERM HOME="$C/w/home" XDG_DATA_HOME="$C/w/data" \
        "$program" "${argv[@]}" </dev/null 2>"$C/err")
    fi
    rc=$?
    want="vsx128: write error: $([ $sink = full ] && echo 'No space left on device' || echo 'Broken pipe')"
    if [ "$rc" != 19 ]; then
      echo "FAIL $args > $sink: exit code $rc, wanted 19"
      FAILED=$((FAILED + 1))
    elif [ "$(grep -c 'write error' "$C/err")" != 1 ] || ! grep -qxF "$want" "$C/err"; then
      echo "FAIL $args > $sink: standard error does not say '$want' once"
      sed 's/^/    err: /' "$C/err" | head -n 5
      FAILED=$((FAILED + 1))
    elif ! (cd "$W" && eval "$checks"); then
      echo "FAIL $args > $sink: $checks"
      FAILED=$((FAILED + 1))
    else
      PASSED=$((PASSED + 1))
    fi
  done
done <<<"$OUTPUT_CASES"

echo "$PASSED passed, $FAILED failed"
[ "$FAILED" -eq 0 ]
