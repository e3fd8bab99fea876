# Shared parts of the fault tests: worlds the program made, the commands
# run through the scripted tool, a snapshot of every file, and the one
# checker that compares a world after a fault with the world before and
# with the world of a clean run.
#
# Source it with $TOOL set to the vsx_scripted binary.
#
# A world is a folder with c/ (drive C:, with vsx10/) and work/ (the current
# directory). The worlds the cases start from are made once by the program
# itself: Alice's keys, a book of Alice, Bob and Carol, and letter.txt; the
# "enc" world has letter.VSX (to Alice) in place of letter.txt.

set -u
source "$(dirname "${BASH_SOURCE[0]}")/../tools/cannot_run.sh"

REL_TMP=$(mktemp -d "${TMPDIR:-/tmp}/vsx-rel.XXXXXX")
chmod 755 "$REL_TMP"
REL_PASSED=0
REL_FAILED=0
REL_SKIPPED=0
REL_FAILURES=()

rel_cleanup() {
  # Immutable files would keep the folder from going.
  chattr -R -i "$REL_TMP" >/dev/null 2>&1 || true
  rm -rf "$REL_TMP"
}
trap rel_cleanup EXIT

rel_pass() {
  REL_PASSED=$((REL_PASSED + 1))
  echo "PASS $1"
}

rel_fail() {
  REL_FAILED=$((REL_FAILED + 1))
  REL_FAILURES+=("$1")
  echo "FAIL $1: $2"
  [ -z "${3:-}" ] || sed 's/^/    /' "$3" | head -n 40
}

# A case this machine cannot run: skipped, or failed under VSX_NO_SKIPS=1.
rel_skip() {
  if cannot_run "$1" "$2"; then
    REL_SKIPPED=$((REL_SKIPPED + 1))
  else
    REL_FAILED=$((REL_FAILED + 1))
    REL_FAILURES+=("$1")
  fi
}

# A case that needs a right of the machine's sandbox (mounting, the
# immutable flag), not a tool the tests install: skipped with its reason,
# even under VSX_NO_SKIPS=1, which holds the fault tools to running.
rel_skip_sandbox() {
  echo "SKIP $1: $2"
  REL_SKIPPED=$((REL_SKIPPED + 1))
}

rel_summary() {
  echo "$REL_PASSED passed, $REL_FAILED failed, $REL_SKIPPED skipped"
  [ "$REL_FAILED" -eq 0 ]
}

# The keys and options of each command. The book holds Alice (the user
# herself, record 1), Bob and Carol; "delete" takes out Bob. A command
# ending in -cli is a subcommand of the command line doing what the menu
# command of its first word does, to the same golden world.
rel_command_args() {
  case $1 in
    newkey) echo '--command|new public key|--|y|Zoe|@Enter' ;;
    add) echo "--command|add record|--|Dave|@Enter|$REL_DAVE_KEY|@Enter" ;;
    delete) echo '--command|delete record|--|@Down|@Enter|y' ;;
    # With Dave as a fourth record: the first and the third.
    delete-first) echo '--command|delete record|--|@Enter|y' ;;
    delete-third) echo '--command|delete record|--|@Down|@Down|@Enter|y' ;;
    newkey-second) echo '--command|new public key|--|y|Yan|@Enter' ;;
    encrypt) echo '--command|encrypt file|--open|letter.txt|--|@Enter|y|@Enter' ;;
    # Without the last key: a refusal box then waits, and its screen shows.
    encrypt-stop) echo '--command|encrypt file|--open|letter.txt|--|@Enter|y' ;;
    decrypt) echo '--command|decrypt file|--open|letter.VSX|--|@Enter' ;;
    # letter.txt is there: keep it and save as copy.txt, or replace it.
    decrypt-copy) echo '--command|decrypt file|--open|letter.VSX|--|n|copy.txt|@Enter|@Enter' ;;
    decrypt-replace) echo '--command|decrypt file|--open|letter.VSX|--|y|@Enter' ;;
    decrypt-y-copy) echo '--command|decrypt file|--open|letter.VSX|--|y|copy.txt|@Enter|@Enter' ;;
    # The same work through the command line's subcommands.
    newkey-cli) echo '--cli|key|new|Zoe|--yes' ;;
    restore-cli) echo "--cli|key|restore|Dave|$REL_DAVE_KEY|--yes" ;;
    add-cli) echo "--cli|book|add|Dave|$REL_DAVE_KEY" ;;
    delete-cli) echo '--cli|book|delete|Bob' ;;
    # From a world with work/import.txt (see rel_add_import).
    import-cli) echo '--cli|book|import|import.txt' ;;
    encrypt-cli) echo '--cli|encrypt|--to|Alice|letter.txt' ;;
    encrypt-o-cli) echo '--cli|encrypt|--to|Alice|-o|sent.VSX|letter.txt' ;;
    encrypt-o-force-cli) echo '--cli|encrypt|--to|Alice|-o|sent.VSX|--force|letter.txt' ;;
    decrypt-cli) echo '--cli|decrypt|letter.VSX' ;;
    decrypt-force-cli) echo '--cli|decrypt|--force|letter.VSX' ;;
    # Several files at once, from the worlds with b.txt and c.txt.
    encrypt-many-cli) echo '--cli|encrypt|--to|Alice|letter.txt|b.txt|c.txt' ;;
    decrypt-many-cli) echo '--cli|decrypt|letter.VSX|b.VSX|c.VSX' ;;
    # A large file and a small one, from the worlds with b.txt.
    encrypt-two-cli) echo '--cli|encrypt|--to|Alice|letter.txt|b.txt' ;;
    decrypt-two-cli) echo '--cli|decrypt|letter.VSX|b.VSX' ;;
    # One file on each of three file systems: work/, a tmpfs at work/t and
    # a FUSE mount at work/f.
    encrypt-three-fs-cli) echo '--cli|encrypt|--to|Alice|letter.txt|t/b.txt|f/c.txt' ;;
    decrypt-three-fs-cli) echo '--cli|decrypt|letter.VSX|t/b.VSX|f/c.VSX' ;;
    # Three files in one call, which the command line names together.
    encrypt-three-cli) echo '--cli|encrypt|--to|Alice|a.txt|b.txt|c.txt' ;;
    decrypt-three-cli) echo '--cli|decrypt|a.VSX|b.VSX|c.VSX' ;;
    *) echo "unknown command $1" >&2; return 1 ;;
  esac
}

# rel_run WORLD COMMAND [PREFIX...]: runs COMMAND in WORLD, under the
# prefix (strace, setpriv, ...) when given. Sets REL_RC; the last screen,
# stdout and stderr go to screen, out and err in $REL_OUT (WORLD/.. unless
# set).
rel_run() {
  local world=$1 command=$2
  local out=${REL_OUT:-$world/..}
  shift 2
  local args
  IFS='|' read -r -a args <<<"$(rel_command_args "$command")"
  # The shell's own note of a killed child is not wanted in the log.
  (cd "$world/work" && "$@" "$TOOL" --drive "$world/c" --screen "$out/screen" \
    "${args[@]}" >"$out/out" 2>"$out/err") 2>/dev/null
  REL_RC=$?
}

# Every entry of a world, with its type, mode and link target, and the
# content of every file; names are relative so that copies compare. With
# "nokeys" the key pair is left out.
rel_state() {
  local skip=()
  [ "${2:-}" != nokeys ] || skip=(! -path ./c/vsx10/pdata.dat ! -path ./c/vsx.dat)
  (cd "$1" && find . -mindepth 1 "${skip[@]}" -printf '%y %m %p %l\n' | LC_ALL=C sort &&
    find . -type f "${skip[@]}" -exec sha256sum {} + | LC_ALL=C sort -k2)
}

# The key pair apart, as New Public Key may change it.
rel_key_state() {
  local f
  for f in c/vsx10/pdata.dat c/vsx.dat; do
    if [ -f "$1/$f" ]; then
      printf '%s %s %s\n' "$f" "$(stat -c %a "$1/$f")" "$(sha256sum <"$1/$f" | cut -c1-64)"
    elif [ -e "$1/$f" ]; then
      # A folder or a pipe planted there; a pipe is never read.
      printf '%s %s\n' "$f" "$(stat -c %F "$1/$f")"
    else
      echo "$f missing"
    fi
  done
}

# rel_new_world NAME: a copy of the start world NAME (made by
# rel_make_worlds) in a case folder of its own; prints the world's path.
rel_new_world() {
  local case_dir
  case_dir=$(mktemp -d "$REL_TMP/case.XXXXXX")
  chmod 755 "$case_dir"
  cp -a "$REL_TMP/start-$1" "$case_dir/w"
  echo "$case_dir/w"
}

rel_make_worlds() {
  local size=${1:-3000000}
  local w=$REL_TMP/start-std
  mkdir -p "$w/c/vsx10" "$w/work"
  (cd "$w/work" && "$TOOL" --drive "$w/c" --command "new public key" -- y Alice @Enter >/dev/null) ||
    return 1
  local alice
  alice=$(sed -n '2p;3p' "$w/c/vsx10/pdata.dat" | tr -d '\r\n')
  REL_DAVE_KEY=$(head -c 64 /dev/urandom | od -An -v -tu1 | tr -s ' ' '\n' | grep . |
    awk '{ printf "%d", $1 % 2 }')
  local name key
  for name in Alice Bob Carol; do
    key=$alice
    [ "$name" = Alice ] || key=$(head -c 64 /dev/urandom | od -An -v -tu1 | tr -s ' ' '\n' |
      grep . | awk '{ printf "%d", $1 % 2 }')
    (cd "$w/work" && "$TOOL" --drive "$w/c" --command "add record" -- "$name" @Enter "$key" @Enter \
      >/dev/null) || return 1
  done
  head -c "$size" /dev/urandom >"$w/work/letter.txt"
  cp -a "$w" "$REL_TMP/start-enc"
  local e=$REL_TMP/start-enc
  (cd "$e/work" && "$TOOL" --drive "$e/c" --command "encrypt file" --open letter.txt -- @Enter y @Enter \
    >/dev/null) || return 1
  rm "$e/work/letter.txt"
  [ -s "$e/work/letter.VSX" ] || return 1
  cp -a "$w" "$REL_TMP/start-nokeys"
  rm -f "$REL_TMP/start-nokeys/c/vsx.dat" "$REL_TMP/start-nokeys/c/vsx10/pdata.dat"
  cp -a "$w" "$REL_TMP/start-nobook"
  rm "$REL_TMP/start-nobook/c/vsx10/records.dat"
}

# The next start after a kill, some time later: it removes the work files
# the killed run left in the program's own folders.
rel_restart() {
  find "$1/c" -maxdepth 2 -name '.vsx-*' -exec touch -h -d '-1 hour' {} +
  "$TOOL" --drive "$1/c" --start-only
}

# The world after a clean run of COMMAND from START, kept per pair. A start
# derived from another by planting entries (rel_derive) expects the clean
# run of its base with the planted entries as they were: the plants must
# not change what the command does, nor be changed by it.
rel_golden() {
  local start=$1 command=$2 golden=$REL_TMP/golden-$1-$2
  if [ ! -e "$golden.state" ]; then
    if [ -e "$REL_TMP/start-$start.base" ]; then
      local base base_golden
      base=$(cat "$REL_TMP/start-$start.base")
      base_golden=$(rel_golden "$base" "$command")
      cp "$base_golden.rc" "$golden.rc"
      cp "$base_golden.keys" "$golden.keys"
      (cat "$base_golden.state" &&
        LC_ALL=C comm -13 <(rel_state "$REL_TMP/start-$base" | LC_ALL=C sort) \
          <(rel_state "$REL_TMP/start-$start" | LC_ALL=C sort)) |
        LC_ALL=C sort -u >"$golden.sorted"
      # Kept in rel_state's order: entries first, then contents.
      (grep -v '^[0-9a-f]\{64\}  ' "$golden.sorted" | LC_ALL=C sort &&
        grep '^[0-9a-f]\{64\}  ' "$golden.sorted" | LC_ALL=C sort -k2) >"$golden.state"
    else
      local w
      w=$(rel_new_world "$start")
      # A start that once made the program wait for ever (a pipe as a data
      # file) must not stop the test itself.
      rel_run "$w" "$command" timeout -k 5 120
      echo "$REL_RC" >"$golden.rc"
      rel_state "$w" >"$golden.state"
      rel_key_state "$w" >"$golden.keys"
    fi
  fi
  echo "$golden"
}

# rel_derive NAME BASE SETUP...: the start world NAME is BASE after the
# command SETUP runs in it (with the world's path as its last argument);
# the entries SETUP plants must stay as they are. rel_derive_changed is the
# same for a SETUP that changes what is there (modes, owners): its clean run
# is a run of its own.
rel_derive_changed() {
  local name=$1 base=$2
  shift 2
  rm -rf "$REL_TMP/start-$name"
  cp -a "$REL_TMP/start-$base" "$REL_TMP/start-$name"
  "$@" "$REL_TMP/start-$name"
}
# An export of 40 records in WORLD's work folder, for import-cli: a book of
# some 3 kB made in one rewrite.
rel_add_import() {
  awk 'BEGIN { srand(40); for (i = 1; i <= 40; i++) { printf "Imported%02d\n", i; k = "";
         for (j = 0; j < 64; j++) k = k int(rand() * 2); print k } }' >"$1/work/import.txt"
}
rel_derive() {
  rel_derive_changed "$@" || return 1
  echo "$2" >"$REL_TMP/start-$1.base"
}

# What became of a world after a run: "before", "golden" (what a clean run
# makes), "kept" (decrypt: the new file named and the .VSX still there, as
# after a failure between the two) or "other".
rel_outcome() {
  local w=$1 start=$2 command=$3 golden
  golden=$(rel_golden "$start" "$command")
  local now before
  now=$(rel_state "$w")
  before=$(rel_state "$REL_TMP/start-$start")
  if [[ $command == newkey* ]]; then
    # A new pair is random: the rest must be as before, the pair old, new
    # and matching, or split in the one moment between its two renames.
    [ "$(rel_state "$w" nokeys)" = "$(rel_state "$REL_TMP/start-$start" nokeys)" ] ||
      { echo other; return; }
    local old new
    old=$(rel_key_state "$REL_TMP/start-$start")
    new=$(rel_key_state "$w")
    if [ "$new" = "$old" ]; then echo before; return; fi
    if [ "$(echo "$new" | head -n1)" = "$(echo "$old" | head -n1)" ] &&
      [ "$(echo "$new" | sed -n 2p | cut -d' ' -f2)" = 400 ]; then
      echo split
      return
    fi
    if "$TOOL" --drive "$w/c" --key-pair >/dev/null 2>&1 &&
      [ "$(echo "$new" | sed -n 2p | cut -d' ' -f2)" = 400 ]; then
      echo golden
    else
      echo other
    fi
    return
  fi
  if [ "$now" = "$before" ]; then echo before; return; fi
  if [ "$now" = "$(cat "$golden.state")" ]; then echo golden; return; fi
  if [[ $command == decrypt* ]]; then
    local kept
    kept=$( (cat "$golden.state"; grep 'letter.VSX' <<<"$before") | LC_ALL=C sort)
    if [ "$(LC_ALL=C sort <<<"$now")" = "$kept" ]; then echo kept; return; fi
  fi
  echo other
}

# rel_check CASE WORLD START COMMAND WANT_OUTCOMES WANT_RC
# The one checker. WANT_OUTCOMES is a list such as "before" or
# "before golden"; WANT_RC a list of exit codes ("-" for any). A run-time
# error (any code but 0, 1 and 90, and for a subcommand its refusals 10 to
# 14 and 64) must have printed its line, after "vsx128: FILE: " for a
# subcommand. A work file left behind makes the world "other".
rel_check() {
  local name=$1 w=$2 start=$3 command=$4 outcomes=$5 codes=$6
  local outcome
  outcome=$(rel_outcome "$w" "$start" "$command")
  if [[ " $outcomes " != *" $outcome "* ]]; then
    rel_fail "$name" "world is '$outcome', wanted '$outcomes' (exit $REL_RC)" "$w/../err"
    diff <(rel_state "$REL_TMP/start-$start") <(rel_state "$w") | head -n 20 | sed 's/^/    /'
    return
  fi
  if [ "$codes" != - ] && [[ " $codes " != *" $REL_RC "* ]]; then
    rel_fail "$name" "exit code $REL_RC, wanted $codes" "$w/../err"
    return
  fi
  local refusal=0
  [[ $command != *-cli ]] || [ "$REL_RC" -lt 10 ] || [ "$REL_RC" -gt 14 -a "$REL_RC" -ne 64 ] ||
    refusal=1
  if [ "$REL_RC" -gt 1 ] && [ "$REL_RC" -lt 90 ] && [ "$refusal" = 0 ] &&
    ! grep -qE "^(vsx128: ([^:]*: )?)?Runtime error $REL_RC: " "$w/../err"; then
    rel_fail "$name" "exit code $REL_RC without its run-time error line" "$w/../err"
    return
  fi
  rel_pass "$name ($outcome, exit $REL_RC)"
}

rel_have() {
  command -v "$1" >/dev/null 2>&1
}
