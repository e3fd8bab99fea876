# Real-terminal test harness: runs vsx128 in a detached tmux session of
# exactly 80x25 and reads its screen with capture-pane.
#
# Source it, then:
#   e2e_start [-c CWD] COMMAND [ARG...]
#                                start the program (or a shell that will run
#                                it) with HOME and XDG_DATA_HOME in a fresh
#                                folder, $E2E_DIR; CWD defaults to
#                                $E2E_DIR/work
#   e2e_keys KEY...              send tmux key names (Escape, M-f, Down, ...)
#   e2e_type TEXT                send TEXT literally
#   e2e_wait_text ROW COL TEXT   wait until TEXT shows at COL,ROW (1-based;
#                                COL 0: anywhere in the row)
#   e2e_wait_gone ROW COL TEXT   wait until it no longer shows there
#   e2e_wait_cursor COL ROW WHAT wait until the cursor stands at COL,ROW;
#                                WHAT names the screen when it does not
#   e2e_run_steps STEPS SHOTS WORK [NAME=VALUE...]
#                                follow the steps of a file, as
#                                tests/tools/pyte_screens.py takes them
#   e2e_row ROW                  print one row of the screen
#   e2e_transcript               print the scrolled-off lines and the screen
#                                (after the program ended, its last output
#                                may have scrolled into the history)
#   e2e_alternate_on             print 1 while the alternate screen is shown
#   e2e_exit_code                wait for the program to end, print its code
#   e2e_resize COLS ROWS         resize the terminal
#   e2e_program_pid              the process id of COMMAND
#   e2e_cpu_ticks                CPU clock ticks the program has used so far
#   e2e_asleep PID               true while process PID sleeps in a wait
#   e2e_switches PID             how often process PID has left the CPU
#   e2e_fail MESSAGE             print the screen and MESSAGE, exit 1
#   e2e_people PERSON...         a HOME, data and work folder for each, under
#                                $E2E_PEOPLE/PERSON
#   e2e_start_as PERSON PROGRAM  start PROGRAM as PERSON, past the About box
#   e2e_leave                    Esc on the main screen: exit code 1
#   e2e_open_file PATH           File > Open file with PATH
#   e2e_encrypt_to_first NAME    Encrypt file to... the first record, NAME
# Every wait polls the screen and gives up after $E2E_TIMEOUT seconds.
# The session and the folder are removed on exit.
#
# The tests of the command line alone, with no terminal, use only these:
#   e2e_program ARG...           the test's one argument, PATH_TO_VSX128, as
#                                an absolute path in $E2E_PROGRAM (exit 2
#                                without it)
#   e2e_require TEST WHY COMMAND...
#                                ends TEST as a skip saying WHY (a failure
#                                under VSX_NO_SKIPS=1) unless COMMAND succeeds
#   e2e_folder                   a fresh folder $E2E_DIR with home/, data/ and
#                                work/, removed on exit; HOME and
#                                XDG_DATA_HOME are exported there
#   e2e_own_record NAME          in work/: a key pair for NAME and its own
#                                record in the book
#   e2e_mounted DIR              waits for the FUSE daemon just started in the
#                                background ($!) to mount DIR; false once it
#                                has ended, or after a minute
#   e2e_fusepy                   the python3 that has fusepy (Debian installs
#                                it for its own) in $E2E_FUSEPY; false if none

set -u
source "$(dirname "${BASH_SOURCE[0]}")/../tools/cannot_run.sh"

# Only a hang waits so long: a sanitized build on a loaded machine has
# taken over ten seconds to paint a screen.
E2E_TIMEOUT=${E2E_TIMEOUT:-60}
E2E_SOCKET="vsx-e2e-$$"
E2E_SESSION="vsx"
E2E_DIR=""

# The harness reads the screen as UTF-8; so does the program it starts.
export LC_ALL=C.UTF-8

e2e_tmux() {
  tmux -L "$E2E_SOCKET" -f "$E2E_DIR/tmux.conf" "$@"
}

e2e_cleanup() {
  if [ -n "$E2E_DIR" ]; then
    tmux -L "$E2E_SOCKET" kill-server >/dev/null 2>&1 || true
    rm -rf "$E2E_DIR"
  fi
}
trap e2e_cleanup EXIT

e2e_screen() {
  e2e_tmux capture-pane -p -t "$E2E_SESSION"
}

e2e_fail() {
  echo "FAIL: $*" >&2
  echo "--- screen ---" >&2
  e2e_screen >&2 2>/dev/null || true
  echo "--------------" >&2
  exit 1
}

e2e_start() {
  local cwd=""
  if [ "${1:-}" = "-c" ]; then
    cwd=$2
    shift 2
  fi
  if ! command -v tmux >/dev/null; then
    cannot_run "$(basename "$0" .sh)" "tmux is not installed"
    exit $?
  fi
  local binary
  binary=$(command -v "$1") || e2e_fail "no program at $1"
  [ "${binary#/}" != "$binary" ] || binary=$PWD/$binary
  shift
  E2E_DIR=$(mktemp -d "${TMPDIR:-/tmp}/vsx-e2e.XXXXXX")
  mkdir -p "$E2E_DIR/home" "$E2E_DIR/data" "$E2E_DIR/work"
  cwd=${cwd:-$E2E_DIR/work}
  # No status line (it would take a row of the 25), and the pane is kept
  # after the program ends so that its last screen can be read. The exit
  # code comes from a shell around the program: tmux itself does not always
  # collect it in time.
  cat >"$E2E_DIR/tmux.conf" <<'EOF'
set -g status off
set -g remain-on-exit on
set -g default-terminal screen
EOF
  e2e_tmux new-session -d -s "$E2E_SESSION" -x 80 -y 25 -c "$cwd" \
    -e HOME="$E2E_DIR/home" -e XDG_DATA_HOME="$E2E_DIR/data" \
    -e LANG=C.UTF-8 -e LC_ALL=C.UTF-8 -e PS1='$ ' -e E2E_EXIT="$E2E_DIR/exit" \
    sh -c '"$@"; echo "$?" >"$E2E_EXIT"' sh "$binary" "$@" ||
    e2e_fail "tmux could not start the program"
  local size
  size=$(e2e_tmux display-message -p -t "$E2E_SESSION" '#{pane_width}x#{pane_height}')
  [ "$size" = "80x25" ] || e2e_fail "the terminal is $size, not 80x25"
}

e2e_keys() {
  e2e_tmux send-keys -t "$E2E_SESSION" "$@"
}

e2e_type() {
  e2e_tmux send-keys -t "$E2E_SESSION" -l "$1"
}

e2e_transcript() {
  e2e_tmux capture-pane -p -S - -t "$E2E_SESSION"
}

e2e_alternate_on() {
  e2e_tmux display-message -p -t "$E2E_SESSION" '#{alternate_on}'
}

e2e_row() {
  e2e_screen | sed -n "${1}p"
}

# True when TEXT shows at COL,ROW now.
e2e_shows() {
  local row=$1 column=$2 text=$3 line
  line=$(e2e_row "$row")
  if [ "$column" -eq 0 ]; then
    [[ "$line" == *"$text"* ]]
  else
    [ "${line:column-1:${#text}}" = "$text" ]
  fi
}

# Polls until the command after MESSAGE succeeds; fails with MESSAGE when
# $E2E_TIMEOUT seconds pass first.
e2e_until() {
  local message=$1 deadline=$((SECONDS + E2E_TIMEOUT))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || e2e_fail "$message"
    sleep 0.05
  done
}

e2e_hidden() {
  ! e2e_shows "$@"
}

e2e_ended() {
  [ -s "$E2E_DIR/exit" ]
}

e2e_wait_text() {
  e2e_until "\"$3\" did not show at $2,$1" e2e_shows "$@"
}

e2e_wait_gone() {
  e2e_until "\"$3\" still shows at $2,$1" e2e_hidden "$@"
}

e2e_cursor_at() {
  [ "$(e2e_tmux display-message -p -t "$E2E_SESSION" '#{cursor_x},#{cursor_y}')" = \
    "$(($1 - 1)),$(($2 - 1))" ]
}

e2e_wait_cursor() {
  local x y
  e2e_until_quiet e2e_cursor_at "$1" "$2" && return 0
  read -r x y <<<"$(e2e_tmux display-message -p -t "$E2E_SESSION" '#{cursor_x} #{cursor_y}')"
  e2e_fail "$3: the cursor is at $((x + 1)),$((y + 1)), not $1,$2"
}

# As e2e_until, but false rather than a failure when the time is up.
e2e_until_quiet() {
  local deadline=$((SECONDS + E2E_TIMEOUT))
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}

# The seed world of the screen walks, made once in $1/seed and copied for
# each emulator so that all show the same key: one person with a key pair,
# a book of three, a letter, and a .VSX of a memo sent to herself. `vsx`
# runs a command in it.
e2e_screen_seed() {
  seed=$1/seed
  mkdir -p "$seed/home" "$seed/data" "$seed/work"
  vsx() {
    (cd "$seed/work" && env -u TERM HOME="$seed/home" XDG_DATA_HOME="$seed/data" "$program" "$@")
  }
  local ann=0110011000001111100011100101010011011001110110010101001001010100
  vsx key restore "Ann Other" "$ann" >/dev/null || e2e_fail "key restore"
  vsx book add "Ann Other" "$ann" >/dev/null || e2e_fail "book add"
  vsx book add Bob "$(printf '1%.0s' {1..64})" >/dev/null || e2e_fail "book add"
  vsx book add Carol "$(printf '01%.0s' {1..32})" >/dev/null || e2e_fail "book add"
  printf 'Dear Ann,\nthe garden gate is open.\n' >"$seed/work/letter.txt"
  seq 1 400 >"$seed/work/memo.txt"
  vsx encrypt --to "Ann Other" memo.txt >/dev/null || e2e_fail "encrypt"
  rm "$seed/work/memo.txt"
}

# Follows STEPS in the session, one step a line as pyte_screens.py takes
# them: keys (tmux key names, or 0xHH for one byte), type, wait, gone,
# cursor, resize, sh, and shot NAME, which writes the pane as capture-pane
# -e -N gives it to SHOTS/NAME.capture. sh runs its command in WORK with the
# NAME=VALUE assignments the program was started with.
e2e_run_steps() {
  local steps=$1 shots=$2 work=$3 line word rest row column text key
  shift 3
  while IFS= read -r line; do
    word=${line%% *}
    rest=${line#* }
    case $word in
      keys)
        for key in $rest; do
          if [[ $key == 0x?? ]]; then
            e2e_tmux send-keys -t "$E2E_SESSION" -H "${key#0x}"
          else
            e2e_keys "$key"
          fi
        done
        ;;
      type) e2e_type "$rest" ;;
      wait | gone)
        read -r row column text <<<"$rest"
        if [ "$word" = wait ]; then e2e_wait_text "$row" "$column" "$text"; else
          e2e_wait_gone "$row" "$column" "$text"
        fi
        ;;
      cursor)
        read -r column row text <<<"$rest"
        e2e_wait_cursor "$column" "$row" "$text"
        ;;
      resize) read -r column row <<<"$rest" && e2e_resize "$column" "$row" ;;
      sh) (cd "$work" && env "$@" sh -c "$rest") || e2e_fail "the step failed: $line" ;;
      shot) e2e_tmux capture-pane -p -e -N -t "$E2E_SESSION" >"$shots/$rest.capture" ;;
      "") ;;
      *) e2e_fail "unknown step: $line" ;;
    esac
  done <"$steps"
}

e2e_exit_code() {
  e2e_until "the program did not end" e2e_ended
  cat "$E2E_DIR/exit"
}

e2e_resize() {
  e2e_tmux resize-window -t "$E2E_SESSION" -x "$1" -y "$2"
}

e2e_program_pid() {
  local shell
  shell=$(e2e_tmux display-message -p -t "$E2E_SESSION" '#{pane_pid}')
  ps -o pid= --ppid "$shell" | tr -d ' '
}

e2e_cpu_ticks() {
  local pid
  pid=$(e2e_program_pid)
  # Fields 14 and 15 of /proc/PID/stat: user and system time in clock ticks;
  # the command name in field 2 is in parentheses and may hold blanks.
  sed 's/^.*) //' "/proc/$pid/stat" | awk '{ print $12 + $13 }'
}

# True while process PID sleeps, waiting for something.
e2e_asleep() {
  [ "$(sed 's/^.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f1)" = S ]
}

# How often process PID has left the CPU so far, of its own accord or not:
# a process asleep in one wait leaves it no more.
e2e_switches() {
  awk '/^(voluntary|nonvoluntary)_ctxt_switches:/ { n += $2 } END { print n }' "/proc/$1/status"
}

# --- a shell in the pane that runs the program and records the terminal ----

# Starts an interactive shell in the pane (bash unless a shell and its
# arguments are given), without core dumps; its pid is E2E_SHELL. Bash puts
# its own terminal modes back after a job stops; dash leaves them as the job
# left them, so under dash a test sees what the program did itself.
e2e_shell_start() {
  if [ $# -eq 0 ]; then
    e2e_start bash --norc --noprofile -i
  else
    e2e_start "$@"
  fi
  E2E_SHELL=$(e2e_program_pid)
  e2e_type "ulimit -c 0"
  e2e_keys Enter
}

# A link to PROGRAM in $E2E_DIR, printed, for the command lines typed into
# the shell, which carry the program's path unquoted: the link's path holds
# no blank wherever the clone lies.
e2e_program_link() {
  ln -s "$1" "$E2E_DIR/vsx128" && echo "$E2E_DIR/vsx128"
}

# Runs PROGRAM from the shell, with the terminal's modes written by
# `stty STTY_FLAG` to $E2E_DIR/before and /after and the exit status to
# $E2E_DIR/status. A plain sh runs it: an interactive shell would drop the
# rest of the line after a program that died of SIGINT. That sh outlives
# a SIGINT sent to the whole job, as Ctrl+C sends it, and the program still
# gets the signal's default action.
e2e_shell_run() {
  local program=$1 stty_flag=$2
  rm -f "$E2E_DIR/before" "$E2E_DIR/after" "$E2E_DIR/status"
  e2e_type "clear; sh -c 'trap : INT; stty $stty_flag >$E2E_DIR/before; $program; echo \$? >$E2E_DIR/status; stty $stty_flag >$E2E_DIR/after'"
  e2e_keys Enter
}

# The terminal's modes now, as `stty STTY_FLAG` shows them, read from
# outside whatever runs in it.
e2e_pane_modes() {
  stty "$1" -F "$(e2e_tmux display-message -p -t "$E2E_SESSION" '#{pane_tty}')"
}

# True while process PID is stopped.
e2e_stopped() {
  [ "$(sed 's/^.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f1)" = T ]
}

# The pid of the program that e2e_shell_run started.
e2e_shell_program_pid() {
  local wrapper
  wrapper=$(ps -o pid= --ppid "$E2E_SHELL" | tr -d ' ')
  ps -o pid= --ppid "$wrapper" | tr -d ' '
}

# Waits for the shell to come back after e2e_shell_run and fails unless the
# exit status is WANT, the terminal modes are as before and the normal
# screen is shown again. WHAT names the case.
e2e_shell_check_restored() {
  local want=$1 what=$2
  e2e_until "$what: the shell did not come back" test -s "$E2E_DIR/after"
  local status
  status=$(cat "$E2E_DIR/status")
  [ "$status" = "$want" ] || e2e_fail "$what: exit status $status, not $want"
  cmp -s "$E2E_DIR/before" "$E2E_DIR/after" ||
    e2e_fail "$what: terminal modes changed: $(diff "$E2E_DIR/before" "$E2E_DIR/after" | tr '\n' ' ')"
  [ "$(e2e_alternate_on)" = 0 ] || e2e_fail "$what: the alternate screen is still shown"
}

# People, for the tests where several users each have a HOME, a drive C: and
# a work folder of their own, under $E2E_PEOPLE/PERSON; the folder is removed
# on exit.
E2E_PEOPLE=""
e2e_people() {
  E2E_PEOPLE=$(mktemp -d "${TMPDIR:-/tmp}/vsx-people.XXXXXX")
  trap 'e2e_cleanup; rm -rf "$E2E_PEOPLE"' EXIT
  local person
  for person in "$@"; do
    mkdir -p "$E2E_PEOPLE/$person/home" "$E2E_PEOPLE/$person/data" "$E2E_PEOPLE/$person/work"
  done
}

# Starts PROGRAM as PERSON, in PERSON's work folder, past the About box.
e2e_start_as() {
  local person=$1 program=$2
  e2e_start -c "$E2E_PEOPLE/$person/work" env HOME="$E2E_PEOPLE/$person/home" \
    XDG_DATA_HOME="$E2E_PEOPLE/$person/data" "$program"
  e2e_wait_text 15 21 "PRESS ESCAPE TO RETURN TO MAIN SCREEN"
  e2e_keys Escape
  e2e_wait_text 6 10 "VSX : Personal Information"
}

# Esc on the main screen ends the program with code 1.
e2e_leave() {
  e2e_keys Escape
  local code
  code=$(e2e_exit_code)
  [ "$code" = "1" ] || e2e_fail "exit code $code, not 1"
  e2e_cleanup
}

# File > Open file with PATH typed. The screens show the name as typed: one
# relative to the work folder fits their rows wherever that folder is.
e2e_open_file() {
  e2e_keys M-f
  e2e_wait_text 6 1 "│ Open file      │"
  e2e_keys Down Enter
  e2e_wait_text 10 16 "Open a file to encrypt/decrypt/examine"
  e2e_type "$1"
  e2e_keys Enter
}

# Encrypt file to... for the book's first record, whose user name is NAME,
# with the open file; back at the main screen once the file is done.
e2e_encrypt_to_first() {
  e2e_keys M-e
  e2e_wait_text 4 19 "│ Encrypt file to...   │"
  e2e_keys Enter
  e2e_wait_text 3 3 "$1"
  e2e_keys Enter
  e2e_wait_text 11 20 "║ Are you sure (Y/N) ?  ║"
  e2e_keys y
  e2e_wait_text 16 12 "            PRESS ANY KEY TO EXIT"
  e2e_keys x
  e2e_wait_text 16 18 "Yes"
}

# --- the command line on its own ------------------------------------------------

e2e_program() {
  [ $# -eq 1 ] || { echo "usage: $0 vsx128" >&2; exit 2; }
  E2E_PROGRAM=$(command -v "$1") || { echo "no program at $1" >&2; exit 2; }
  [ "${E2E_PROGRAM#/}" != "$E2E_PROGRAM" ] || E2E_PROGRAM=$PWD/$E2E_PROGRAM
}

e2e_require() {
  local test=$1 why=$2
  shift 2
  "$@" >/dev/null 2>&1 && return 0
  source "${BASH_SOURCE[0]%/*}/../tools/cannot_run.sh"
  cannot_run "$test" "$why"
  exit $?
}

e2e_folder() {
  E2E_DIR=$(mktemp -d "${TMPDIR:-/tmp}/vsx-e2e.XXXXXX")
  mkdir -p "$E2E_DIR/home" "$E2E_DIR/data" "$E2E_DIR/work"
  export HOME=$E2E_DIR/home XDG_DATA_HOME=$E2E_DIR/data
}

e2e_mounted() {
  local daemon=$! i
  for ((i = 0; i < 600; i++)); do
    mountpoint -q "$1" && return 0
    # A daemon that has ended mounts nothing.
    kill -0 "$daemon" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

e2e_fusepy() {
  local candidate
  for candidate in /usr/bin/python3 python3; do
    if "$candidate" -c 'import fusepy' 2>/dev/null || "$candidate" -c 'import fuse' 2>/dev/null; then
      E2E_FUSEPY=$candidate
      return 0
    fi
  done
  return 1
}

e2e_own_record() {
  (cd "$E2E_DIR/work" && "$E2E_PROGRAM" key new "$1" >/dev/null &&
    "$E2E_PROGRAM" key | "$E2E_PROGRAM" book add - >/dev/null)
}
