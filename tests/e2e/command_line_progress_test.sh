#!/usr/bin/env bash
# The progress line of the subcommands on a terminal: standard error is a
# pseudo-terminal whose every byte is recorded. Work slowed past a second
# (each write of the program held back by strace) shows the line, with
# percent, bytes and rate, and clears it at the end, leaving standard output
# its one result line; quick work shows nothing.
#
# Usage: command_line_progress_test.sh PATH_TO_VSX128
set -u
[ $# -eq 1 ] || { echo "usage: $0 vsx128" >&2; exit 2; }
program=$(command -v "$1") || { echo "no program at $1" >&2; exit 2; }
[ "${program#/}" != "$program" ] || program=$PWD/$program
if ! command -v strace >/dev/null || ! strace -o /dev/null -e inject=write:delay_exit=1 true 2>/dev/null; then
  source "$(dirname "$0")/../tools/cannot_run.sh"
  cannot_run command_line_progress_test "strace with delay injection is not available"
  exit $?
fi

T=$(mktemp -d "${TMPDIR:-/tmp}/vsx-progress.XXXXXX")
trap 'rm -rf "$T"' EXIT
mkdir -p "$T/data" "$T/work"
export HOME=$T XDG_DATA_HOME=$T/data
# The leak check cannot run under ptrace, and strace holds the program back.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
cd "$T/work" || exit 1
"$program" key new Me >/dev/null && "$program" key | "$program" book add - >/dev/null || exit 1
head -c $((8 << 20)) /dev/urandom >big.bin
head -c 1000 /dev/urandom >small.bin

# on_terminal OUT TTY COMMAND...: runs COMMAND with standard error on a
# pseudo-terminal; its output goes to OUT, what the terminal got to TTY.
on_terminal() {
  python3 - "$@" <<'EOF'
import os, subprocess, sys
out, tty, command = sys.argv[1], sys.argv[2], sys.argv[3:]
master, slave = os.openpty()
with open(out, "wb") as stdout:
    child = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=stdout, stderr=slave)
os.close(slave)
got = b""
while True:
    try:
        chunk = os.read(master, 4096)
    except OSError:
        break
    if not chunk:
        break
    got += chunk
open(tty, "wb").write(got)
sys.exit(child.wait())
EOF
}

FAILED=0
fail() {
  echo "FAIL $1"
  od -c "$T/tty" | head -n 12 | sed 's/^/    /'
  FAILED=$((FAILED + 1))
}

# Ten writes of about a second in all: the body's blocks and the result.
on_terminal "$T/out" "$T/tty" strace -f -o /dev/null -e trace=write \
  -e inject=write:delay_exit=300000 "$program" encrypt --to Me big.bin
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

rm big.VSX
on_terminal "$T/out" "$T/tty" "$program" encrypt --to Me small.bin
rc=$?
if [ "$rc" != 0 ] || [ -s "$T/tty" ] || [ "$(cat "$T/out")" != "small.bin -> small.VSX" ]; then
  fail "quick encrypt: exit code $rc, or the terminal got something"
else
  echo "PASS quick encrypt shows nothing on the terminal"
fi

[ "$FAILED" -eq 0 ]
