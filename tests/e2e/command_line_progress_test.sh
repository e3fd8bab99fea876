#!/usr/bin/env bash
# The progress line of the subcommands on a terminal: standard error is a
# pseudo-terminal whose every byte is recorded. Work slowed past a second
# (each write of the program held back by strace) shows the line, with
# percent, bytes and rate, and clears it at the end, leaving standard output
# its one result line; quick work shows nothing. The line is cleared before
# a result line on the same terminal, fits a narrow terminal and follows
# its width after SIGWINCH, and is cleared by SIGINT and SIGTERM; --quiet
# draws none. An empty book says so on the terminal, and nowhere else.
#
# Usage: command_line_progress_test.sh PATH_TO_VSX128
source "$(dirname "$0")/lib.sh"
e2e_program "$@"
program=$E2E_PROGRAM
e2e_require command_line_progress_test "strace with delay injection is not available" \
  strace -o /dev/null -e inject=write:delay_exit=1 true
e2e_require command_line_progress_test "python3 is not installed" command -v python3

e2e_folder
T=$E2E_DIR
# The leak check cannot run under ptrace, and strace holds the program back.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
cd "$T/work" || exit 1
e2e_own_record Me || exit 1
head -c $((8 << 20)) /dev/urandom >big.bin
head -c 1000 /dev/urandom >small.bin

# on_terminal OUT TTY COMMAND...: runs COMMAND with standard error on a
# pseudo-terminal of $COLUMNS columns (80 unless set); its output goes to
# OUT, or to the terminal as well when OUT is "tty", and what the terminal
# got to TTY. $THEN acts once the first progress line shows: "resize N"
# narrows the terminal to N columns, marks the record "<resized>" and sends
# SIGWINCH; "INT" or "TERM" sends that signal. They go to the process whose
# number COMMAND wrote to $T/pid. With $STAMPS set, the time (in seconds) at
# which each progress line began to come goes there, one a line. Ends with
# COMMAND's exit code, or 128 and the signal that ended it.
on_terminal() {
  python3 - "$T/pid" "$@" <<'EOF'
import fcntl, os, signal, struct, subprocess, sys, termios, time
pidfile, out, tty, command = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
master, slave = os.openpty()
def set_columns(columns):
    fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", 25, columns, 0, 0))
set_columns(int(os.environ.get("COLUMNS", "80")))
stdout = slave if out == "tty" else open(out, "wb")
child = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=stdout, stderr=slave)
os.close(slave)
then = os.environ.get("THEN", "").split()
got = b""
stamps = []
while True:
    try:
        chunk = os.read(master, 4096)
    except OSError:
        break
    if not chunk:
        break
    stamps += [time.monotonic()] * (got + chunk).count(b"\rvsx128: ", max(0, len(got) - 8))
    got += chunk
    if then and b"%  " in got:
        target = int(open(pidfile).read())
        if then[0] == "resize":
            set_columns(int(then[1]))
            got += b"<resized>"
            os.kill(target, signal.SIGWINCH)
        else:
            os.kill(target, getattr(signal, "SIG" + then[0]))
        then = []
open(tty, "wb").write(got)
if os.environ.get("STAMPS"):
    open(os.environ["STAMPS"], "w").write("".join("%.4f\n" % t for t in stamps))
code = child.wait()
sys.exit(128 - code if code < 0 else code)
EOF
}

# slow_encrypt OUT [OPTION]: encrypts big.bin, each write of the program
# held back, for about a second in all (the body's blocks and the result).
slow_encrypt() {
  rm -f big.VSX "$T/pid"
  on_terminal "$1" "$T/tty" strace -f -o /dev/null -e trace=write \
    -e inject=write:delay_exit=300000 \
    sh -c 'echo $$ >"$0/pid" && exec "$1" encrypt --to Me $2 big.bin' "$T" "$program" "${2:-}"
}

# The pieces of what the terminal got between carriage returns and line
# ends, one a line, from the marker on when one is given; the marker
# itself is left out.
pieces() {
  local text
  text=$(cat "$T/tty")
  [ -z "${1:-}" ] || text=${text#*"$1"}
  tr '\r' '\n' <<<"${text//<resized>/}"
}

FAILED=0
fail() {
  echo "FAIL $1"
  od -c "$T/tty" | head -n 12 | sed 's/^/    /'
  FAILED=$((FAILED + 1))
}

slow_encrypt "$T/out"
rc=$?
tty=$(tr -d '\n' <"$T/tty")
last=${tty##*$'\r'vsx128: }
if [ "$rc" != 0 ] || [ "$(cat "$T/out")" != "big.bin -> big.VSX" ]; then
  fail "slow encrypt: exit code $rc, output $(cat "$T/out")"
elif ! grep -qE 'vsx128: +[0-9]+%  [0-9.]+ MiB of 8.0 MiB  [0-9.]+ MiB/s' <<<"$tty"; then
  fail "slow encrypt: no progress line"
elif ! [[ $last =~ ^[^$'\r']*$'\r'\ +$'\r'$ ]]; then
  fail "slow encrypt: the last progress line was not blanked out at the end"
else
  echo "PASS slow encrypt shows the progress line and clears it"
fi

# --quiet: the same slow work draws nothing, and the rest is as it was.
slow_encrypt "$T/out" --quiet
rc=$?
if [ "$rc" != 0 ] || [ -s "$T/tty" ] || [ "$(cat "$T/out")" != "big.bin -> big.VSX" ]; then
  fail "slow encrypt --quiet: exit code $rc, or the terminal got something"
else
  echo "PASS slow encrypt --quiet draws no progress line"
fi

# An empty book says so on a terminal; elsewhere it prints nothing.
XDG_DATA_HOME=$T/empty on_terminal "$T/out" "$T/tty" "$program" book
rc=$?
if [ "$rc" != 0 ] || [ -s "$T/out" ] || ! grep -q 'the address book is empty' "$T/tty" ||
  [ -n "$(XDG_DATA_HOME=$T/empty "$program" book 2>&1)" ]; then
  fail "book of an empty book: exit code $rc"
else
  echo "PASS book of an empty book says so on a terminal alone"
fi

# Standard output on the same terminal: the result line starts a line of
# its own, after the progress line was blanked.
slow_encrypt tty
rc=$?
if [ "$rc" != 0 ] || ! grep -q $'\r *\rbig.bin -> big.VSX\r$' "$T/tty" ||
  [ "$(pieces | grep -c 'big.bin -> big.VSX')" != 1 ] || pieces | grep -q 'MiB/s.*big.bin'; then
  fail "result on the progress line's terminal: exit code $rc"
else
  echo "PASS the result line comes after the progress line is cleared"
fi

# A narrow terminal: the line is cut one column short of its width, and
# follows the width when it changes.
COLUMNS=40 THEN='resize 30' slow_encrypt "$T/out"
rc=$?
widest=$(pieces | awk '{ if (length > w) w = length } END { print w + 0 }')
last_line=$(pieces '<resized>' | grep '%' | tail -n 1)
if [ "$rc" != 0 ] || [ "$widest" -gt 39 ] || [ "$widest" -lt 39 ] || [ "${#last_line}" != 29 ]; then
  fail "narrow terminal: exit code $rc, widest piece $widest, last line '$last_line'"
else
  echo "PASS the progress line fits 40 columns, then 30 after SIGWINCH"
fi

# Ctrl+C and a kill: the line is blanked before the program ends by the
# signal, and nothing is left of the .VSX it was making.
for signal in INT TERM; do
  THEN=$signal slow_encrypt "$T/out"
  rc=$?
  tty=$(tr -d '\n' <"$T/tty")
  if [ "$rc" != $((128 + $(kill -l "$signal"))) ] || ! [[ $tty =~ %.*$'\r'\ +$'\r'$ ]] ||
    [ "$(ls -A)" != "$(printf 'big.bin\nsmall.bin')" ]; then
    fail "SIG$signal: exit code $rc, or the line stayed, or a file was left: $(ls -A | tr '\n' ' ')"
  else
    echo "PASS SIG$signal clears the progress line and leaves no file"
  fi
done

# Ten times a second at most: a file read a block every 40 ms or so (each
# read held back), which reports more often than the line's beat, for about
# 2.5 seconds. The rate is that of the lines after the first, the quiet
# second before it left out. Only the ceiling is held: a loaded machine
# draws less often, never more.
head -c $((64 << 20)) /dev/zero >long.bin
rm -f long.VSX
STAMPS=$T/stamps on_terminal "$T/out" "$T/tty" strace -f -o /dev/null -e trace=read \
  -e inject=read:delay_exit=40000 "$program" encrypt --to Me long.bin
rc=$?
rate=$(awk 'NR == 1 { first = $1 } { last = $1 } END { if (NR > 5) printf "%.1f", (NR - 1) / (last - first) }' "$T/stamps")
if [ "$rc" != 0 ] || [ -z "$rate" ] || awk -v r="$rate" 'BEGIN { exit !(r > 11.5) }'; then
  fail "redraws: exit code $rc, $(wc -l <"$T/stamps") lines, ${rate:-no} redraws a second"
else
  echo "PASS the progress line is redrawn at most ten times a second ($rate)"
fi
rm -f long.bin long.VSX

rm -f big.VSX
on_terminal "$T/out" "$T/tty" "$program" encrypt --to Me small.bin
rc=$?
if [ "$rc" != 0 ] || [ -s "$T/tty" ] || [ "$(cat "$T/out")" != "small.bin -> small.VSX" ]; then
  fail "quick encrypt: exit code $rc, or the terminal got something"
else
  echo "PASS quick encrypt shows nothing on the terminal"
fi

# From a pipe, whose length is not known: bytes and rate, no percent.
on_terminal "$T/out" "$T/tty" sh -c 'cat big.bin | strace -f -o /dev/null -e trace=write \
  -e inject=write:delay_exit=300000 "$0" encrypt --to Me - -o piped.VSX' "$program"
rc=$?
if [ "$rc" != 0 ] || ! grep -qE $'\rvsx128: [0-9.]+ MiB  [0-9.]+ MiB/s' "$T/tty" || grep -q '%' "$T/tty"; then
  fail "slow encrypt from a pipe: exit code $rc"
else
  echo "PASS slow encrypt from a pipe shows the bytes done and the rate"
fi

# A list of files read as it comes, whose total is not known: the files
# done, the bytes and the rate, no percent.
for ((i = 0; i < 24; i++)); do cp small.bin "many$i.bin"; done
on_terminal "$T/out" "$T/tty" sh -c 'printf "many%d.bin\0" $(seq 0 23) | strace -f -o /dev/null \
  -e trace=write -e inject=write:delay_exit=200000 "$0" encrypt --to Me --files0-from -' "$program"
rc=$?
if [ "$rc" != 0 ] || [ "$(wc -l <"$T/out")" != 24 ] ||
  ! grep -qE $'\rvsx128: [1-9][0-9]* files?  [0-9.]+ MiB  [0-9.]+ MiB/s' "$T/tty" || grep -q '%' "$T/tty"; then
  fail "slow encrypt of a list: exit code $rc"
else
  echo "PASS slow encrypt of a list counts the files done"
fi
rm -f many*

# A .VSX is not written to a terminal: refused before a byte of it.
rm -f small.VSX
on_terminal tty "$T/tty" "$program" encrypt --to Me -o - small.bin
rc=$?
if [ "$rc" != 64 ] || [ "$(tr -d '\r\n' <"$T/tty")" != "vsx128: small.bin: a .VSX is not written to a terminal; give -o FILE, or send standard output to a file or a pipe" ]; then
  fail "encrypt -o - to a terminal: exit code $rc"
else
  echo "PASS encrypt -o - refuses to write a .VSX to a terminal"
fi

[ "$FAILED" -eq 0 ]
