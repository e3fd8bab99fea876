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
source "$(dirname "$0")/lib.sh"
e2e_program "$@"
program=$E2E_PROGRAM
e2e_require command_line_test "python3 is not installed" command -v python3

# Each case's people have folders of their own in here.
e2e_folder
T=$E2E_DIR
PASSED=0
FAILED=0

# vsx PERSON_DIR ARG...: the program as the person whose folders are in
# PERSON_DIR (home/, data/, work/), run in work/. Standard input is empty
# unless $INPUT names a file; it comes through a pipe when $PIPED is set.
# A file PERSON_DIR/limit holds a file-size limit in KiB to run it under,
# and PERSON_DIR/umask a umask. The words of the array UNDER go before the
# program: a command that runs it (under strace, on a terminal).
vsx() {
  local dir=$1
  shift
  (cd "$dir/work" && { [ ! -f ../limit ] || ulimit -f "$(cat ../limit)"; } &&
    { [ ! -f ../umask ] || umask "$(cat ../umask)"; } &&
    if [ -n "${PIPED:-}" ]; then
      cat "$INPUT" | env -u TERM HOME="$dir/home" XDG_DATA_HOME="$dir/data" \
        setsid -w ${UNDER[@]+"${UNDER[@]}"} "$program" "$@"
    else
      env -u TERM HOME="$dir/home" XDG_DATA_HOME="$dir/data" \
        setsid -w ${UNDER[@]+"${UNDER[@]}"} "$program" "$@" <"${INPUT:-/dev/null}"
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

# No key pair and no book yet, on a drive C: a first start has made (the
# menus' start, or a command that changes the drive; one that only reads
# makes nothing).
nokeys=$T/start-nokeys
new_person "$nokeys"
cp -a "$alice/work/." "$nokeys/work/"
(umask 077 && mkdir -p "$nokeys/data/vsx128/c/vsx10") || exit 1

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
# The user names of book --json, joined by commas, are $1.
json_names() {
  python3 -c 'import json, sys
sys.exit(",".join(r["name"] for r in json.load(open(sys.argv[1]))) != sys.argv[2])' "$C/out" "$1"
}

# flip_byte FILE OFFSET: the byte at OFFSET becomes another.
flip_byte() {
  python3 -c 'import sys
with open(sys.argv[1], "r+b") as f:
    f.seek(int(sys.argv[2])); b = f.read(1)[0]; f.seek(int(sys.argv[2])); f.write(bytes([b ^ 1]))' "$1" "$2"
}

# --- the cases --------------------------------------------------------------
# The cases are the stanzas of command_line_cases.txt, beside this script.
# Each is a few lines "FIELD VALUE" and ends at a blank line:
#   case   what the case shows; the report names it
#   world  the start it copies: alice, nokeys or full
#   setup  shell run in work/ before the program (lines joined with &&)
#   input  standard input, $T/NAME: "NAME" as a file, "pipe:NAME" through a
#          pipe; empty without it
#   run    the program's arguments, as shell words; a word @NAME stands for
#          the text in $T/NAME
#   exit   the exit code wanted
#   cause  words that the README's and the manual page's entries for that
#          exit code both say of its cause, which the case makes; a case
#          may have several. The end of this script holds every listed
#          code to a case with its cause (see "the exit codes" below)
#   under  shell words of a command that runs the program (its words
#          follow them): "$traced -e inject=..." for strace's faults,
#          "$on_terminal KEY..." for a terminal, "$read_only" for a work
#          folder that takes no new name
#   check  shell run in work/ after it; every check line must hold
# A line that starts with a blank goes on with the field above it. Values
# are shell, run when the case runs: $W (its work folder), $C (its out and
# err) and the names set here are seen as they are. A "#" line is a comment.
CASE_FILE=${BASH_SOURCE[0]%/*}/command_line_cases.txt

# under $traced: strace, whose injected faults the program meets; the leak
# check cannot run under ptrace.
traced="env ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 strace -f -o /dev/null"
strace -o /dev/null -e inject=write:error=EIO:when=1000 true 2>/dev/null || traced=
# under $read_only: the program in a work folder made immutable for its run
# (chattr +i, which stops root as well), a folder that takes no new name.
printf '%s\n' 'chattr +i . || exit 125' '"$@"' 'code=$?' 'chattr -i .' 'exit $code' >"$T/read-only.sh"
read_only="sh $T/read-only.sh"
mkdir "$T/immutable" && chattr +i "$T/immutable" 2>/dev/null && chattr -i "$T/immutable" || read_only=
# under $on_terminal KEY...: the program on a pseudo-terminal of 80x25 with
# TERM=xterm, standard output and error on it as well, and each KEY (a
# Python string escape, such as \x1b) typed once the screen has been quiet
# for 0.3 s; it ends with the program's exit code, 124 if it has not ended
# after 20 s. What the terminal got is the case's standard output.
cat >"$T/on-terminal.py" <<'PYTHON'
import fcntl, os, select, struct, subprocess, sys, termios, time
keys = []
while sys.argv[1:] and not sys.argv[1].startswith("/"):
    keys.append(sys.argv.pop(1).encode().decode("unicode_escape").encode("latin-1"))
master, slave = os.openpty()
fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
def take_terminal():
    os.setsid()
    fcntl.ioctl(0, termios.TIOCSCTTY, 0)
child = subprocess.Popen(sys.argv[1:], stdin=slave, stdout=slave, stderr=slave,
                         env=dict(os.environ, TERM="xterm"), preexec_fn=take_terminal)
os.close(slave)
screen = sys.stdout.buffer
deadline = time.monotonic() + 20
quiet = time.monotonic()
while child.poll() is None or select.select([master], [], [], 0)[0]:
    if select.select([master], [], [], 0.05)[0]:
        try:
            got = os.read(master, 65536)
        except OSError:
            got = b""
        if got:
            screen.write(got)
            quiet = time.monotonic()
            continue
        if child.poll() is not None:
            break
    now = time.monotonic()
    if keys and now - quiet > 0.3:
        os.write(master, keys.pop(0))
        quiet = now
    if now > deadline:
        child.kill()
        child.wait()
        sys.exit(124)
sys.exit(child.returncode if child.returncode >= 0 else 128 - child.returncode)
PYTHON
on_terminal="python3 $T/on-terminal.py"

# The causes of exit codes that passing cases made: "CODE<TAB>WORDS<TAB>CASE".
: >"$T/witnesses"
witness() {
  printf '%s\t%s\t%s\n' "$1" "$2" "$3" >>"$T/witnesses"
}
# Every exit code that a case wants, with the case: "CODE<TAB>CASE".
: >"$T/wanted"

# What the cases read: on standard input, or as @NAME.
spaced_key="${bob_key:0:16} ${bob_key:16:16}
${bob_key:32:16}	${bob_key:48}"
printf 'Dave\r\n%s\n%s\n' "${bob_key:0:40}" "${bob_key:40}" >"$T/record-input"
printf '%s' "$spaced_key" >"$T/spaced-key"
vsx "$alice" key >"$T/alice-key-lines"
: >"$T/empty-input"
printf 'A\nB' >"$T/lf-name"
printf '\033[2J' >"$T/esc-name"
printf 'Da\rve\n%s\n' "$bob_key" >"$T/cr-record"
# A record and then more: a second record, a stray line, blank lines as an
# editor leaves them, and blank lines that never end (cut short).
printf 'Dave\n%s\nCid\n%s\n' "$bob_key" "$bob_key" >"$T/record-then-more"
printf '%s\nx\n' "$bob_key" >"$T/key-then-more"
printf 'Bob\n%s\ngarbage\n' "$bob_key" >"$T/restore-then-more"
printf 'Dave\n%s\n\n \n\t\r\n' "$bob_key" >"$T/record-then-blanks"
{ printf 'Dave\n%s\n' "$bob_key"; head -c 200000 /dev/zero | tr '\0' '\n'; } >"$T/record-then-endless"
# Host names that CP437 cannot spell: letters it lacks, a byte that is no
# UTF-8, a '\' and a leading "c:" that belong to the name.
printf 'odd\377' >"$T/odd-base"
printf 'odd\377.txt' >"$T/odd-txt"
printf 'odd\377.VSX' >"$T/odd-vsx"
host_names=(日本 'a\b' c:z "$(cat "$T/odd-base")")
# What pipes carry: the letter, Bob's memo to Alice and hers to him as
# .VSX, and a file that is no .VSX.
cp "$LETTER" "$T/letter"
cp "$alice/work/from-bob.VSX" "$T/from-bob"
cp "$alice/work/to-bob.VSX" "$T/to-bob"
printf 'hello\n' >"$T/plain"
printf 'x.a\a' >"$T/bell-name"
# Bob's memo to Alice with its header forged: a recipient name of 256
# bytes, a NUL or a BEL in the stored extension, a recipient name with a
# BEL (names are stored shifted by 128), a stored extension of .VSX; and
# with the first body byte changed, which its header then disagrees with.
python3 - "$T" <<'PY'
import sys
t = sys.argv[1]
memo = open(t + "/from-bob", "rb").read()
to = b"\x1b" + bytes(b + 128 for b in b"Alice") + b"\x1b"
ext = memo.index(b"\x1b.txt\x1b")
forged = {
    "name-256": b"\x1b" + bytes([ord("a") + 128]) * 256 + b"\x1b",
    "ext-nul": memo[:ext] + b"\x1b.t\x00t\x1b" + memo[ext + 6:],
    "ext-bell": memo[:ext] + b"\x1b.t\x07t\x1b" + memo[ext + 6:],
    "ext-vsx": memo[:ext] + b"\x1b.VSX\x1b" + memo[ext + 6:],
    "bell-to": memo.replace(to, b"\x1b" + bytes((b + 128) % 256 for b in b"Al\x07ce") + b"\x1b", 1),
    "body-changed": memo[:ext + 6] + bytes([memo[ext + 6] ^ 1]) + memo[ext + 7:],
}
for name, data in forged.items():
    open(t + "/" + name, "wb").write(data)
PY
# A name whose .VSX name (257 bytes) no folder can hold.
printf 'x%.0s' {1..253} >"$T/long-name" && printf .t >>"$T/long-name"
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
printf 'Carol\n0101\nBob\n%s\n' "$twin1" >"$T/import-two-refusals"
# A refusal that is not the last record's; a member given twice; a key
# split over two lines, as book add - takes it.
printf 'Bob\n%s\nCarol\n%s\n' "$twin1" "$carol_key" >"$T/import-other-key-first"
printf '[{"name": "Carol", "name": "Dave", "key": "%s"}]\n' "$carol_key" >"$T/import-twice-json"
printf 'Carol\n%s\n%s\nDave\n%s\n' "${carol_key:0:32}" "${carol_key:32}" "$twin2" \
  >"$T/import-split-key"
# Input that never ends, cut short: blank lines past any record's length,
# and a header whose key block runs on past any header's.
head -c 200000 /dev/zero | tr '\0' '\n' >"$T/endless-blank"
{ printf '\033A\033B\033'; head -c 200000 /dev/zero; } >"$T/endless-key-field"

# The .VSX that encrypt makes beside letter.txt, to hold the others to.
letter_vsx() { vsx "$W/.." encrypt --to Bob letter.txt >/dev/null; }

# Runs the case just read, from a copy of its world, and counts it.
run_case() {
  n=$((n + 1))
  C=$T/case$n
  mkdir -p "$C"
  cp -a "$T/start-$world" "$C/w"
  W=$C/w/work
  local script= part
  for part in "${setup[@]}"; do script+=${script:+ && }$part; done
  # A set-up that fails would run the case on another world than its own.
  if ! (cd "$W" && eval "$script"); then
    echo "FAIL $name: its set-up failed"
    FAILED=$((FAILED + 1))
    return
  fi
  BEFORE=$(state "$W/..")
  NAMES=$(cd "$W" && ls -A | LC_ALL=C sort)
  local words=() argv=() word check failed=
  eval "words=($args)"
  for word in "${words[@]}"; do
    if [[ $word == @* ]]; then argv+=("$(cat "$T/${word#@}")"); else argv+=("$word"); fi
  done
  local piped= under_words=()
  [[ $input != pipe:* ]] || piped=1
  input=${input#pipe:}
  printf '%s\t%s\n' "$code" "$name" >>"$T/wanted"
  if [[ $under == '$traced'* && -z $traced ]]; then
    cannot_run "$name" "strace cannot inject faults here" || FAILED=$((FAILED + 1))
    return
  fi
  if [[ $under == '$read_only'* && -z $read_only ]]; then
    cannot_run "$name" "chattr +i is refused here" || FAILED=$((FAILED + 1))
    return
  fi
  eval "under_words=($under)"
  UNDER=(${under_words[@]+"${under_words[@]}"})
  PIPED=$piped INPUT=${input:+$T/$input} vsx "$C/w" "${argv[@]}" >"$C/out" 2>"$C/err"
  local rc=$?
  UNDER=()
  if [ "$rc" != "$code" ]; then
    echo "FAIL $name: exit code $rc, wanted $code"
    sed 's/^/    /' "$C/err" | head -n 5
    FAILED=$((FAILED + 1))
    return
  fi
  for check in "${checks[@]}"; do
    (cd "$W" && eval "$check") || { failed=$check; break; }
  done
  if [ -n "$failed" ]; then
    echo "FAIL $name: $failed"
    sed 's/^/    out: /' "$C/out" | head -n 5
    sed 's/^/    err: /' "$C/err" | head -n 5
    FAILED=$((FAILED + 1))
  else
    echo "PASS $name"
    PASSED=$((PASSED + 1))
    local cause
    for cause in "${causes[@]}"; do witness "$code" "$cause" "$name"; done
  fi
}

# Reads the stanzas; a field the runner does not know, or a case without
# its arguments, exit code or a check, stops the test.
case_error() {
  echo "FAIL $CASE_FILE:$line_number: $1"
  exit 1
}
end_case() {
  [ -n "$name" ] || return 0
  [ -n "$world" ] && [ -n "$args" ] && [ -n "$code" ] && [ ${#checks[@]} -gt 0 ] ||
    case_error "the case '$name' needs a world, its arguments, an exit code and a check"
  run_case
  name= world= input= args= code= under= field= seen=
  setup=() checks=() causes=()
}
n=0 line_number=0
name= world= input= args= code= under= field= seen=
setup=() checks=() causes=()
while IFS= read -r line || [ -n "$line" ]; do
  line_number=$((line_number + 1))
  case $line in
  '#'*) continue ;;
  '') end_case; continue ;;
  [[:blank:]]*)
    case $field in
    setup) setup[-1]+=$'\n'$line ;;
    check) checks[-1]+=$'\n'$line ;;
    run) args+=$'\n'$line ;;
    *) case_error "only setup, run and check go on over several lines" ;;
    esac
    continue ;;
  esac
  field=${line%%[[:blank:]]*}
  value=${line#"$field"}
  value=${value#"${value%%[![:blank:]]*}"}
  [ "$field" = case ] || [ -n "$name" ] || case_error "a case starts with its 'case' line"
  case $field in
  world | input | run | exit | under)
    [[ " $seen " != *" $field "* ]] || case_error "'$field' given twice in one case"
    seen+=" $field"
    ;;
  esac
  case $field in
  case) end_case; name=$value; field=case ;;
  world) world=$value ;;
  setup) setup+=("$value") ;;
  input) input=$value ;;
  run) args=$value ;;
  exit) code=$value ;;
  under) under=$value ;;
  cause) causes+=("$value") ;;
  check) checks+=("$value") ;;
  *) case_error "no field is named '$field'" ;;
  esac
done <"$CASE_FILE"
end_case
[ "$n" -gt 0 ] || case_error "no case was read"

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

# A body of several blocks through pipes: each command asks for pipes of
# 1 MiB on the streams it reads and writes (a pipe holds 64 KiB unless
# asked), and the bytes are those a file gives. Prints the pipes' sizes.
through_pipes() {
  python3 - "$@" <<'PY'
import fcntl, os, subprocess, sys, threading
F_GETPIPE_SZ = 1032
source, *command = sys.argv[1:]
r, w = os.pipe()
out_r, out_w = os.pipe()
process = subprocess.Popen(command, stdin=r, stdout=out_w)
os.close(r)
os.close(out_w)
sizes = []
def feed():
    with open(source, 'rb') as f:
        while block := f.read(100_000):
            os.write(w, block)
    sizes.append(fcntl.fcntl(w, F_GETPIPE_SZ))
    os.close(w)
feeder = threading.Thread(target=feed)
feeder.start()
output = bytearray()
while chunk := os.read(out_r, 1 << 20):
    output += chunk
feeder.join()
sizes.append(fcntl.fcntl(out_r, F_GETPIPE_SZ))
sys.stdout.buffer.write(output)
print(*sizes, file=sys.stderr)
sys.exit(process.wait())
PY
}
big=$T/big
head -c 3500000 /dev/urandom >"$big"
(cd "$alice/work" && as_alice encrypt -r Alice -o "$T/big.VSX" "$big" >/dev/null) || exit 1
enc_sizes=$(cd "$alice/work" && through_pipes "$big" env -u TERM HOME="$alice/home" \
  XDG_DATA_HOME="$alice/data" "$program" encrypt -r Alice --name big - 2>&1 >"$T/big.piped.VSX")
dec_sizes=$(cd "$alice/work" && through_pipes "$T/big.VSX" env -u TERM HOME="$alice/home" \
  XDG_DATA_HOME="$alice/data" "$program" decrypt -o - - 2>&1 >"$T/big.back")
if [ "$enc_sizes" = "1048576 1048576" ] && [ "$dec_sizes" = "1048576 1048576" ] &&
  cmp -s "$T/big.piped.VSX" "$T/big.VSX" && cmp -s "$T/big.back" "$big"; then
  PASSED=$((PASSED + 1))
else
  echo "FAIL 3.5 MB through pipes: pipe sizes '$enc_sizes' and '$dec_sizes', or the bytes differ"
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
vsx128: twice.dat: twice.VSX is already there: twice.txt made it in this run; --keep-extension names each .VSX for the whole file name, as twice.dat.VSX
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
# whole), but the exit code is 19, with one line saying why; where the work
# is to write standard output (-o -), it stops there, and what it read stays.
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
alice|encrypt --to Bob -o - letter.txt|same letter.txt "$LETTER" && [ ! -e letter.VSX ]
alice|decrypt -o - from-bob.VSX|[ -s from-bob.VSX ] && [ ! -e from-bob.txt ]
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
      witness 19 "$([ $sink = full ] && echo 'a full disk' || echo 'SIGPIPE is ignored')" "$args > $sink"
    fi
    printf '19\t%s > %s\n' "$args" "$sink" >>"$T/wanted"
  done
done <<<"$OUTPUT_CASES"

# A folder or a pipe at the book's name is no book, and never an empty one:
# every command that reads or writes the book gives run-time error 5 for it
# at once (a pipe is never waited on), prints nothing else and changes
# nothing.
BOOK_COMMANDS=("book" "book check" "book export" "book --json" "book --names"
  "book add Dave $bob_key" "book delete Bob" "book import $T/import-two-new"
  "encrypt -r Bob letter.txt")
for shape in pipe folder; do
  for args in "${BOOK_COMMANDS[@]}"; do
    n=$((n + 1))
    C=$T/not-a-book$n
    mkdir -p "$C"
    cp -a "$T/start-alice" "$C/w"
    records=$C/w/data/vsx128/c/vsx10/records.dat
    rm "$records"
    if [ $shape = pipe ]; then mkfifo "$records"; else mkdir "$records"; fi
    before=$(state "$C/w")
    read -r -a argv <<<"$args"
    UNDER=(timeout 10)
    vsx "$C/w" "${argv[@]}" >"$C/out" 2>"$C/err"
    rc=$?
    UNDER=()
    if [ "$rc" = 5 ] && [ ! -s "$C/out" ] && [ "$(state "$C/w")" = "$before" ] &&
      [ "$(cat "$C/err")" = 'vsx128: Runtime error 5: access denied: c:\vsx10\records.dat' ]; then
      PASSED=$((PASSED + 1))
      witness 5 "an address book that is a folder or a pipe" "$args, the book a $shape"
    else
      echo "FAIL $args, the book a $shape: exit code $rc, wanted 5 and nothing else"
      sed 's/^/    err: /' "$C/err" | head -n 5
      FAILED=$((FAILED + 1))
    fi
    printf '5\t%s, the book a %s\n' "$args" "$shape" >>"$T/wanted"
  done
done

# --- the exit codes --------------------------------------------------------
# The README's table and the manual page's EXIT STATUS, as read by
# exit_code_tables.py: every code either lists has a case that passed with
# a cause for it; the words of each cause stand in what both say of its
# code (letter case and blanks aside); and every code a case wants is
# listed in both.
tables=${BASH_SOURCE[0]%/*}/../tools/exit_code_tables.py
root=${BASH_SOURCE[0]%/*}/../..
python3 "$tables" readme "$root/README.md" >"$T/README.md" || exit 1
python3 "$tables" man "$root/man/vsx128.1" >"$T/vsx128.1" || exit 1
exit_codes_failed=$(python3 - "$T/witnesses" "$T/wanted" "$T/README.md" "$T/vsx128.1" <<'PY'
import sys
def squeezed(text):
    return "".join(text.lower().split())
witnesses = [line.rstrip("\n").split("\t") for line in open(sys.argv[1])]
wanted = [line.rstrip("\n").split("\t") for line in open(sys.argv[2])]
documents = {}
for path, label in ((sys.argv[3], "the README"), (sys.argv[4], "the manual page")):
    entries = {}
    for line in open(path):
        code, text = line.rstrip("\n").split("\t", 1)
        entries.setdefault(code, []).append(text)
    documents[label] = entries
failures = []
for label, entries in documents.items():
    for code in entries:
        if not any(w[0] == code for w in witnesses):
            failures.append(f"exit code {code}, which {label} lists, has no case that passed with a cause for it")
    for code, name in wanted:
        if code not in entries:
            failures.append(f"{name}: exit code {code}, which {label} does not list")
    for code, cause, name in witnesses:
        if not any(squeezed(cause) in squeezed(text) for text in entries.get(code, [])):
            failures.append(f"{name}: its cause '{cause}' is not what {label} says of exit code {code}")
print("\n".join(dict.fromkeys(failures)))
PY
)
if [ -n "$exit_codes_failed" ]; then
  sed 's/^/FAIL /' <<<"$exit_codes_failed"
  FAILED=$((FAILED + $(wc -l <<<"$exit_codes_failed")))
else
  echo "PASS every exit code of the README and the manual page comes from a case with its cause"
  PASSED=$((PASSED + 1))
fi

echo "$PASSED passed, $FAILED failed"
[ "$FAILED" -eq 0 ]
