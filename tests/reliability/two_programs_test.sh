#!/usr/bin/env bash
# Two programs on one drive, and files that another program changes while
# a command reads them. Program A runs under strace, held at one system
# call (`-e inject=SYSCALL:delay_enter=`); the test waits until A is held
# there, then program B runs a command on the same drive, or the file A
# reads is cut or extended, and A is let go: once B has ended, or once B is
# seen asleep in its lock call, waiting for A. The world after both must be
# what the two commands one after the other make.
#
# Usage: two_programs_test.sh PATH_TO_VSX_SCRIPTED
TOOL=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
source "$(dirname "$0")/lib.sh"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

if ! rel_have strace || ! strace -o /dev/null -e inject=getpid:delay_enter=1 true 2>/dev/null ||
  ! rel_have cpp; then
  cannot_run two_programs_test "strace with delay injection, or cpp, is not available"
  exit $?
fi

# A is held far longer than any case takes, and goes on only when let go.
HOLD_DELAY=600000000

rel_make_worlds 3000000 || { echo "FAIL: the start worlds could not be made"; exit 1; }

# A fourth record, so that a delete of the first moves the others.
add_dave() { printf 'Dave\r\n%s\r\n' "$REL_DAVE_KEY" >>"$1/c/vsx10/records.dat"; }
rel_derive_changed four std add_dave

# The number of a system call on this machine.
syscall_number() {
  printf '#include <sys/syscall.h>\nSYS_%s\n' "$1" | cpp -P - | tail -n1
}
SYS_FLOCK=$(syscall_number flock)
SYS_FCNTL=$(syscall_number fcntl)

# How long, in tenths of a second, a wait below may take: for A to come to
# its hold, for B to come to its lock call or end, for A to end once let go.
# Only a hang takes that long: under strace every system call of a program
# waits for two switches to strace and back, and on a loaded machine a
# sanitized build's start-up alone has taken half a minute.
DEADLINE=1200

# hold WORLD OUT SYSCALLS INJECT COMMAND [TRACE_OPTION...]: runs COMMAND in
# WORLD in the background, held by strace with `-e inject=INJECT` (a delay
# longer than any case, so that A goes on only when `release` lets it go),
# and returns once the program is held in one of SYSCALLS (a list), or
# fails when the deadline passes. The program stops itself before it
# starts, so that strace attaches first (-p): strace can then be ended
# without ending it. With HOLD_PATH set, only a call on a descriptor of
# that file counts: the run-time library of a sanitized build reads files
# of its own before the program opens any. HELD_PID is the shell that
# waits for the program, A_PID the program, TRACER strace; OUT gets out,
# err and rc.
hold() {
  local w=$1 out=$2 syscalls=$3 inject=${4//'$HOLD_DELAY'/$HOLD_DELAY} command=$5
  shift 5
  mkdir -p "$out"
  local args
  IFS='|' read -r -a args <<<"$(rel_command_args "$command")"
  (cd "$w/work" && sh -c 'kill -STOP $$; exec "$@"' sh "$TOOL" --drive "$w/c" \
    --screen "$out/screen" "${args[@]}" >"$out/out" 2>"$out/err"; echo $? >"$out/rc") &
  HELD_PID=$!
  A_PID="" TRACER=""
  local tries
  for ((tries = 0; tries < DEADLINE; tries++)); do
    A_PID=$(pgrep -P "$HELD_PID" | head -n1)
    [ -z "$A_PID" ] || ! stopped "$A_PID" || break
    sleep 0.1
  done
  [ -n "$A_PID" ] && stopped "$A_PID" || return 1
  strace -o /dev/null -p "$A_PID" "$@" -e inject="$inject" 2>/dev/null &
  TRACER=$!
  for ((tries = 0; tries < DEADLINE; tries++)); do
    [ "$(awk '/^TracerPid:/ { print $2 }' "/proc/$A_PID/status" 2>/dev/null)" != "$TRACER" ] ||
      break
    sleep 0.1
  done
  kill -CONT "$A_PID"
  local numbers=() s
  for s in $syscalls; do numbers+=("$(syscall_number "$s")"); done
  local now fd
  for ((tries = 0; tries < DEADLINE; tries++)); do
    if read -r now fd _ 2>/dev/null <"/proc/$A_PID/syscall"; then
      for s in "${numbers[@]}"; do
        [ "$now" = "$s" ] || continue
        [ -z "${HOLD_PATH:-}" ] || [ "$(readlink "/proc/$A_PID/fd/$((fd))")" = "$HOLD_PATH" ] ||
          continue
        return 0
      done
    fi
    sleep 0.1
  done
  return 1
}

# Lets A go: strace, ended, leaves the program it attached to, which goes on
# with the call it was held in.
release() {
  [ -n "$TRACER" ] || return 0
  # Only while it runs: once strace has ended, the shell has reaped it, and
  # its number may by now be another program's, of another test.
  if jobs -pr | grep -qx "$TRACER"; then kill -INT "$TRACER" 2>/dev/null; fi
  wait "$TRACER" 2>/dev/null
  TRACER=""
}

# After a failed case: A let go, and its end waited for.
let_go() {
  release
  wait_within "$HELD_PID" "program A" >/dev/null
}

# Waits for the background shell PID to end, with its exit status in
# WAIT_RC, or, once the deadline passes, ends what still runs there and
# fails naming WHAT.
wait_within() {
  local pid=$1 what=$2 tries
  for ((tries = 0; tries < DEADLINE; tries++)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    release
    pkill -KILL -P "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    echo "    $what did not end within $((DEADLINE / 10)) s"
    return 1
  fi
  wait "$pid"
  WAIT_RC=$?
}

stopped() { [ "$(sed 's/^.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f1)" = T ]; }

# True while a program of the shell PID (or of a strace there) sleeps in a
# lock call: flock(fd, LOCK_EX), or fcntl(fd, F_OFD_SETLKW, ...).
in_lock_call() {
  local child now fd command
  for child in $(pgrep -P "$1"); do
    if read -r now fd command _ 2>/dev/null <"/proc/$child/syscall"; then
      [ "$now" = "$SYS_FLOCK" ] && [ "$((command))" = 2 ] && return 0
      [ "$now" = "$SYS_FCNTL" ] && [ "$((command))" = 38 ] && return 0
    fi
    in_lock_call "$child" && return 0
  done
  return 1
}

# b_then_a WAITS COMMAND...: runs program B (COMMAND, setting REL_RC) while
# A is held. WAITS "no": B must end while A stays held; "yes": B must come
# to wait in its lock call, and A is let go then. A is let go in either
# case; false, having said why, where B did otherwise.
b_then_a() {
  local waits=$1 tries
  shift
  ("$@"; exit "$REL_RC") &
  local b=$!
  for ((tries = 0; tries < DEADLINE; tries++)); do
    kill -0 "$b" 2>/dev/null || break
    in_lock_call "$b" && break
    sleep 0.1
  done
  local waited=no
  kill -0 "$b" 2>/dev/null && waited=yes
  release
  wait_within "$b" "program B" || return 1
  REL_RC=$WAIT_RC
  if [ "$waited" != "$waits" ]; then
    echo "    program B $([ "$waited" = yes ] && echo "waited for" || echo "did not wait for") A's lock"
    return 1
  fi
}

# The records of a book as "name key" lines.
records() { tr -d '\r' <"$1" | paste -d' ' - -; }

# finish NAME OUT [SHOWS]: lets the held program go and waits for it;
# fails the case unless it ended with exit 0, or, with SHOWS, unless it
# waits for a key (90) with SHOWS on its screen.
finish() {
  release
  wait_within "$HELD_PID" "program A" || { rel_fail "$1" "program A never ended" "$2/err"; return 1; }
  local rc want=0
  [ -z "${3:-}" ] || want=90
  rc=$(cat "$2/rc" 2>/dev/null || echo none)
  [ "$rc" = "$want" ] || { rel_fail "$1" "program A ended with exit $rc" "$2/err"; return 1; }
  [ -z "${3:-}" ] || grep -qF -- "$3" "$2/screen" ||
    { rel_fail "$1" "program A does not show '$3'" "$2/screen"; return 1; }
}

# Each case: A's command, where it is held, B's command (run while A is
# held), whether B then waits for the lock A holds (A is let go once B is
# seen waiting in its lock call) or not (A stays held until B has ended),
# the records the book must hold after both, and what A shows at the end,
# if it ends waiting for a key.
# name | start | A's command | syscalls A is held in | inject | B's command | B waits | records after | A shows
BOOK_CASES=$(
  cat <<'EOF'
delete: A lists Carol, B deletes Alice meanwhile, A deletes Carol|four|delete-third|flock|flock:delay_enter=$HOLD_DELAY|delete-first|no|Bob Dave
delete: B deletes the record A listed meanwhile, A takes out nothing and says so|four|delete-third|flock|flock:delay_enter=$HOLD_DELAY|delete-third|no|Alice Bob Dave|That record is gone
add while a delete's rewrite is synced: the record stays|std|delete|fsync|fsync:delay_enter=$HOLD_DELAY:when=1|add|yes|Alice Carol Dave
EOF
)

while IFS='|' read -r name start a_command syscalls inject b_command b_waits want shows; do
  w=$(rel_new_world "$start")
  case_dir=${w%/*}
  declare -A key_of=()
  while read -r n k; do key_of[$n]=$k; done < <(records "$w/c/vsx10/records.dat")
  key_of[Dave]=$REL_DAVE_KEY
  expected=""
  for n in $want; do expected+="$n ${key_of[$n]}"$'\n'; done
  if ! hold "$w" "$case_dir/a" "$syscalls" "$inject" "$a_command" -e trace="${syscalls// /,}"; then
    rel_fail "$name" "program A was never held in $syscalls" "$case_dir/a/err"
    let_go
    continue
  fi
  if ! REL_OUT=$case_dir b_then_a "$b_waits" rel_run "$w" "$b_command"; then
    rel_fail "$name" "program B did not run as the case has it" "$case_dir/err"
    let_go
    continue
  fi
  b_rc=$REL_RC
  finish "$name" "$case_dir/a" "$shows" || continue
  got=$(records "$w/c/vsx10/records.dat")
  if [ "$b_rc" != 0 ]; then
    rel_fail "$name" "program B ended with exit $b_rc" "$case_dir/err"
  elif [ "$got"$'\n' != "$expected" ]; then
    rel_fail "$name" "the book holds '$(cut -d' ' -f1 <<<"$got" | xargs)', wanted '$want'"
  elif [ -n "$(find "$w" -name '.vsx-*')" ]; then
    rel_fail "$name" "a work file was left"
  else
    rel_pass "$name"
  fi
done <<<"$BOOK_CASES"

# --- two New Public Keys at once ------------------------------------------------

# A is held between its two renames (the private key file has its new name,
# the personal data file not yet); B makes a pair meanwhile. The drive holds
# one whole pair afterwards, B's, as B's steps come after A's. With flock
# refused, in both, and no pair yet: the first pair on such a file system.
# name | start | injection into A and B
NEWKEY_CASES=$(
  cat <<'EOF'
new key twice at once: one whole pair, the later one|std|
the first new key twice at once, flock refused with ENOLCK: the fcntl lock serves|nokeys|flock:error=ENOLCK
EOF
)
while IFS='|' read -r name start refusal; do
  w=$(rel_new_world "$start")
  case_dir=${w%/*}
  refused=() traced=renameat,renameat2,rename
  [ -z "$refusal" ] || refused=(-e inject="$refusal") traced+=,flock
  if ! hold "$w" "$case_dir/a" "renameat renameat2 rename" \
    "renameat,renameat2,rename:delay_enter=$HOLD_DELAY:when=2" newkey -e trace="$traced" \
    "${refused[@]}"; then
    rel_fail "$name" "program A was never held at its second rename" "$case_dir/a/err"
    let_go
    continue
  fi
  prefix=()
  [ -z "$refusal" ] || prefix=(strace -f -o /dev/null "${refused[@]}")
  # B waits for the lock that A holds for the whole switch.
  if ! REL_OUT=$case_dir b_then_a yes rel_run "$w" newkey-second "${prefix[@]}"; then
    rel_fail "$name" "program B did not wait for A's lock" "$case_dir/err"
    let_go
    continue
  fi
  b_rc=$REL_RC
  finish "$name" "$case_dir/a" || continue
  if [ "$b_rc" != 0 ]; then
    rel_fail "$name" "program B ended with exit $b_rc" "$case_dir/err"
  elif ! "$TOOL" --drive "$w/c" --key-pair >/dev/null 2>&1; then
    rel_fail "$name" "the personal data file and the private key file do not belong together"
  elif [ "$(head -n1 "$w/c/vsx10/pdata.dat" | tr -d '\r')" != Yan ]; then
    rel_fail "$name" "the pair is not B's"
  else
    rel_pass "$name"
  fi
done <<<"$NEWKEY_CASES"

# --- many programs at once, with and without a working lock ------------------

# A book of records R01..RNN; NN deletes of them and NN adds of A01..ANN run
# at once, each under strace with the given injections into flock and fcntl
# (or a delay of each sync, which widens the races). With a lock to be had,
# every command ends with exit 0 and the book holds exactly the added records; where neither lock
# can be had, every command is refused with exit 17 and the book stays as
# it was. Linked: every other program works on a second drive whose book,
# like the first drive's, is a link to one shared file. Without a book at
# the start only the adds run: the first of them makes the book, under the
# lock like the rest.
# name | count | injections | linked | every exit | records after | book at the start
MANY_CASES=$(
  cat <<'EOF'
20 adds and 20 deletes at once, flock refused with ENOLCK: the fcntl lock serves|20|-e inject=flock:error=ENOLCK|no|0|added|yes
20 adds and 20 deletes at once, flock refused with EINVAL: the fcntl lock serves|20|-e inject=flock:error=EINVAL|no|0|added|yes
20 adds at once and no book yet, flock refused with ENOLCK: the fcntl lock serves|20|-e inject=flock:error=ENOLCK|no|0|added|no
20 adds at once and no book yet, flock refused with EOPNOTSUPP: likewise|20|-e inject=flock:error=EOPNOTSUPP|no|0|added|no
20 adds and 20 deletes at once, flock and fcntl refused with ENOLCK: all refused|20|-e inject=flock:error=ENOLCK -e inject=fcntl:error=ENOLCK|no|17|start|yes
20 adds and 20 deletes at once, flock and fcntl refused with EINVAL: all refused|20|-e inject=flock:error=EINVAL -e inject=fcntl:error=EINVAL|no|17|start|yes
one book linked from two drives, 30 adds and 30 deletes at once, each sync slowed|30|-e inject=fsync:delay_enter=20000|yes|0|added|yes
one book linked from two drives, flock refused with ENOLCK|30|-e inject=flock:error=ENOLCK|yes|0|added|yes
EOF
)

while IFS='|' read -r name count injections linked want_rc want_records start_book; do
  w=$(rel_new_world std)
  case_dir=${w%/*}
  book=$w/c/vsx10/records.dat
  ops=(add)
  if [ "$start_book" = yes ]; then
    ops+=(delete)
    : >"$book"
    for ((i = 1; i <= count; i++)); do printf 'R%02d\r\n%s\r\n' "$i" "$REL_DAVE_KEY" >>"$book"; done
  else
    rm "$book"
  fi
  drives=("$w/c")
  if [ "$linked" = yes ]; then
    mkdir -p "$case_dir/shared" "$case_dir/d2/vsx10"
    mv "$book" "$case_dir/shared/records.dat"
    ln -s "$case_dir/shared/records.dat" "$book"
    ln -s "$case_dir/shared/records.dat" "$case_dir/d2/vsx10/records.dat"
    drives+=("$case_dir/d2")
    book=$case_dir/shared/records.dat
  fi
  start_records=$(records "$book" 2>/dev/null | sort)
  prefix=()
  [ "$injections" = none ] || read -r -a prefix <<<"strace -f -o /dev/null $injections"
  pids=()
  for ((i = 1; i <= count; i++)); do
    for op in "${ops[@]}"; do
      if [ "$op" = add ]; then
        drive=${drives[$((i % ${#drives[@]}))]}
        args=(book add "$(printf 'A%02d' "$i")" "$REL_DAVE_KEY")
      else
        drive=${drives[$(((i + 1) % ${#drives[@]}))]}
        args=(book delete "$(printf 'R%02d' "$i")")
      fi
      (cd "$w/work" && "${prefix[@]}" "$TOOL" --drive "$drive" --cli "${args[@]}" \
        >"$case_dir/out.$op.$i" 2>"$case_dir/err.$op.$i"; echo $? >"$case_dir/rc.$op.$i") &
      pids+=($!)
    done
  done
  stuck=""
  for pid in "${pids[@]}"; do wait_within "$pid" "a command of the case" || stuck=1; done
  if [ -n "$stuck" ]; then
    rel_fail "$name" "a command never ended"
    continue
  fi
  bad=$(cd "$case_dir" && for f in rc.*; do [ "$(cat "$f")" = "$want_rc" ] || echo "${f#rc.}"; done)
  if [ "$want_records" = added ]; then
    expected=$(for ((i = 1; i <= count; i++)); do printf 'A%02d %s\n' "$i" "$REL_DAVE_KEY"; done)
  else
    expected=$start_records
  fi
  got=$(records "$book" | sort)
  if [ -n "$bad" ]; then
    first=$(head -n1 <<<"$bad")
    rel_fail "$name" "$(wc -l <<<"$bad") commands did not end with exit $want_rc; $first: $(cat "$case_dir/rc.$first")" \
      "$case_dir/err.$first"
  elif [ "$got" != "$expected" ]; then
    rel_fail "$name" "the book holds $(grep -c . <<<"$got") records: \
$(comm -13 <(echo "$expected") <(echo "$got") | grep -c .) unwanted, \
$(comm -23 <(echo "$expected") <(echo "$got") | grep -c .) missing"
  elif [ "$want_rc" = 17 ] && ! grep -q 'cannot be locked' "$case_dir/err.add.1"; then
    rel_fail "$name" "the refusal does not say why" "$case_dir/err.add.1"
  elif { [ "$linked" = yes ] && ! [ -L "$w/c/vsx10/records.dat" ]; } ||
    [ -n "$(find "$case_dir" -name '.vsx-*')" ]; then
    rel_fail "$name" "a link was replaced or a work file was left"
  else
    rel_pass "$name"
  fi
done <<<"$MANY_CASES"

# --- two encryptions of one file at once ----------------------------------------

# A encrypts letter.txt, held at the sync of its finished .VSX (before it
# is named: its own fsync in the menus, the sync of the file system that
# the command line makes for its group of small files); B encrypts the same
# file meanwhile and names its .VSX first. A is then refused as it would be
# had it started after B: 13 on the command line, the name-in-use box in
# the menus (which waits for its key: 90). letter.VSX is B's, whole.
# name | A's command | A's sync | A's exit | what A shows
RACE_CASES=$(
  cat <<'EOF'
two encryptions of one file at once, the command line: the later is refused with 13|encrypt-cli|syncfs|13|err:letter.VSX is already there
two encryptions of one file at once, the menus: the later shows the name in use|encrypt-stop|fsync|90|screen:file name already in use
EOF
)
while IFS='|' read -r name a_command a_sync want_rc shows; do
  w=$(rel_new_world std)
  case_dir=${w%/*}
  if ! HOLD_PATH= hold "$w" "$case_dir/a" "$a_sync" "$a_sync:delay_enter=$HOLD_DELAY:when=1" \
    "$a_command" -e trace="$a_sync"; then
    rel_fail "$name" "program A was never held at its sync" "$case_dir/a/err"
    let_go
    continue
  fi
  if ! REL_OUT=$case_dir b_then_a no rel_run "$w" encrypt-cli; then
    rel_fail "$name" "program B did not end while A was held" "$case_dir/err"
    let_go
    continue
  fi
  b_rc=$REL_RC
  release
  wait_within "$HELD_PID" "program A" || { rel_fail "$name" "program A never ended"; continue; }
  rc=$(cat "$case_dir/a/rc")
  cp "$w/work/letter.VSX" "$case_dir/b.VSX"
  restored=$(cd "$case_dir" && mkdir -p check && mv b.VSX check/letter.VSX &&
    cd check && "$TOOL" --drive "$w/c" --cli decrypt letter.VSX >/dev/null 2>&1 &&
    cmp -s letter.txt "$w/work/letter.txt" && echo whole)
  if [ "$b_rc" != 0 ]; then
    rel_fail "$name" "program B ended with exit $b_rc" "$case_dir/err"
  elif [ "$rc" != "$want_rc" ]; then
    rel_fail "$name" "program A ended with exit $rc, wanted $want_rc" "$case_dir/a/err"
  elif ! grep -qF -- "${shows#*:}" "$case_dir/a/${shows%%:*}"; then
    rel_fail "$name" "program A does not show '${shows#*:}'" "$case_dir/a/${shows%%:*}"
  elif [ "$restored" != whole ]; then
    rel_fail "$name" "letter.VSX does not decrypt to letter.txt"
  elif [ "$(ls -A "$w/work" | xargs)" != "letter.VSX letter.txt" ] ||
    [ -n "$(find "$w" -name '.vsx-*')" ]; then
    rel_fail "$name" "the folder holds $(ls -A "$w/work" | xargs)"
  else
    rel_pass "$name"
  fi
done <<<"$RACE_CASES"

# --- a file that changes while it is read -----------------------------------------

# A is held at its third read of the file, or after its last read, at the
# sync of the file it makes (its own fsync, or the syncfs of a group on the
# command line); meanwhile the file read is cut to a third, or grows by a
# megabyte. A ends with run-time error 100; the file is left as
# the other program made it, and nothing else is there.
# name | start | command | file (in work/) | change | held at (read, fsync, syncfs)
CHANGE_CASES=$(
  cat <<'EOF'
decrypt, the .VSX is cut meanwhile|enc|decrypt|letter.VSX|truncate -s 1000000|read
decrypt, the .VSX is still being copied in|enc|decrypt|letter.VSX|grow|read
encrypt, the source grows meanwhile|std|encrypt|letter.txt|grow|read
encrypt, the source is cut meanwhile|std|encrypt|letter.txt|truncate -s 1000000|read
encrypt, the source grows after its last read, while the .VSX is synced|std|encrypt|letter.txt|grow|fsync
encrypt on the command line, likewise|std|encrypt-cli|letter.txt|grow|syncfs
decrypt, the .VSX grows after its last read, while the restored file is synced|enc|decrypt|letter.VSX|grow|fsync
decrypt on the command line, likewise|enc|decrypt-cli|letter.VSX|grow|syncfs
EOF
)
grow() { head -c 1000000 /dev/urandom >>"$1"; }

while IFS='|' read -r name start command file change held_at; do
  w=$(rel_new_world "$start")
  case_dir=${w%/*}
  if [ "$held_at" = read ]; then
    HOLD_PATH=$w/work/$file hold "$w" "$case_dir/a" read "read:delay_enter=$HOLD_DELAY:when=3" \
      "$command" -P "$w/work/$file" -e trace=openat,read
  else
    # The first sync of these commands is the one of the file they make,
    # which has no name yet.
    hold "$w" "$case_dir/a" "$held_at" "$held_at:delay_enter=$HOLD_DELAY:when=1" "$command" \
      -e trace="$held_at"
  fi || {
    rel_fail "$name" "the program was never held at its $held_at" "$case_dir/a/err"
    let_go
    continue
  }
  $change "$w/work/$file"
  cp "$w/work/$file" "$case_dir/changed"
  release
  wait_within "$HELD_PID" "program A" || { rel_fail "$name" "program A never ended"; continue; }
  rc=$(cat "$case_dir/a/rc")
  if [ "$rc" != 100 ] || ! grep -q 'Runtime error 100: ' "$case_dir/a/err"; then
    rel_fail "$name" "exit $rc, wanted run-time error 100" "$case_dir/a/err"
  elif [ "$(ls -A "$w/work")" != "$file" ]; then
    rel_fail "$name" "the folder holds $(ls -A "$w/work" | xargs), wanted $file alone"
  elif ! cmp -s "$w/work/$file" "$case_dir/changed"; then
    rel_fail "$name" "$file is not as the other program left it"
  elif [ -n "$(find "$w" -name '.vsx-*')" ]; then
    rel_fail "$name" "a work file was left"
  else
    rel_pass "$name"
  fi
done <<<"$CHANGE_CASES"

# encrypt -o FILE --force, FILE there: the source grows while it is read;
# the command fails, and the old FILE is not replaced by what was read.
name="encrypt -o FILE --force over an old FILE, the source grows meanwhile"
w=$(rel_new_world std)
case_dir=${w%/*}
printf 'the old sent file' >"$w/work/sent.VSX"
cp "$w/work/sent.VSX" "$case_dir/old-sent"
if ! HOLD_PATH=$w/work/letter.txt hold "$w" "$case_dir/a" read "read:delay_enter=$HOLD_DELAY:when=3" \
  encrypt-o-force-cli -P "$w/work/letter.txt" -e trace=openat,read; then
  rel_fail "$name" "the program was never held at a read of letter.txt" "$case_dir/a/err"
  let_go
else
  grow "$w/work/letter.txt"
  cp "$w/work/letter.txt" "$case_dir/changed"
  release
  if ! wait_within "$HELD_PID" "program A"; then
    rel_fail "$name" "program A never ended"
  elif [ "$(cat "$case_dir/a/rc")" != 100 ]; then
    rel_fail "$name" "exit $(cat "$case_dir/a/rc"), wanted run-time error 100" "$case_dir/a/err"
  elif ! cmp -s "$w/work/sent.VSX" "$case_dir/old-sent"; then
    rel_fail "$name" "the old sent.VSX was replaced"
  elif [ "$(ls -A "$w/work" | xargs)" != "letter.txt sent.VSX" ]; then
    rel_fail "$name" "the folder holds $(ls -A "$w/work" | xargs)"
  elif ! cmp -s "$w/work/letter.txt" "$case_dir/changed"; then
    rel_fail "$name" "letter.txt is not as the other program left it"
  else
    rel_pass "$name"
  fi
fi

# --- a source that goes while it is encrypted --------------------------------------

# The command line's A is held at its third read of letter.txt, which is
# removed meanwhile. The open file is still read to its end, so the
# encryption succeeds, and its result line names the file it made.
name="encrypt on the command line, the source is removed meanwhile"
w=$(rel_new_world std)
case_dir=${w%/*}
if ! HOLD_PATH=$w/work/letter.txt hold "$w" "$case_dir/a" read "read:delay_enter=$HOLD_DELAY:when=3" \
  encrypt-cli -P "$w/work/letter.txt" -e trace=openat,read; then
  rel_fail "$name" "the program was never held at a read of letter.txt" "$case_dir/a/err"
  let_go
else
  rm "$w/work/letter.txt"
  if finish "$name" "$case_dir/a"; then
    if [ "$(cat "$case_dir/a/out")" != "letter.txt -> letter.VSX" ]; then
      rel_fail "$name" "the result line is '$(cat "$case_dir/a/out")'"
    elif [ "$(ls -A "$w/work")" != letter.VSX ]; then
      rel_fail "$name" "the folder holds $(ls -A "$w/work" | xargs), wanted letter.VSX alone"
    else
      rel_pass "$name"
    fi
  fi
fi

rel_summary
