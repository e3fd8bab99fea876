#!/usr/bin/env bash
# Real failures of single system calls, forced with strace, at every step
# where a command writes: each write of a file that is being made (full
# disk), each fsync, sync of a whole file system and wait for written pages
# (I/O error), each link and rename (full disk, or a file system without
# the no-replace rename), the unnamed file itself (a file system without
# it), and a SIGKILL at each of those steps. After each run the one checker
# compares every file with the world before and with the world of a clean
# run.
#
# The same traces show the order of the durable steps: a file is synced
# before it gets its name, and its folder is synced after.
#
# Usage: syscall_fault_test.sh PATH_TO_VSX_SCRIPTED
TOOL=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
source "$(dirname "$0")/lib.sh"
# The leak checker of a sanitizer build cannot run under ptrace.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

if ! rel_have strace || ! strace -o /dev/null -e inject=getpid:error=EIO true 2>/dev/null; then
  cannot_run syscall_fault_test "strace with fault injection is not available"
  exit $?
fi

rel_make_worlds 3000000 || { echo "FAIL: the start worlds could not be made"; exit 1; }

TRACED=write,fsync,fdatasync,syncfs,sync_file_range,linkat,renameat2,renameat,rename,openat,unlinkat,unlink

# The calls a command makes, one line each: syscall, its number among the
# calls of that syscall, and the line as strace shows it (paths with -y).
trace_calls() {
  local start=$1 command=$2 log=$REL_TMP/trace-$1-$2
  local w
  w=$(rel_new_world "$start")
  rel_run "$w" "$command" strace -f -y -o "$log.raw" -e trace=$TRACED
  # A call that another thread's call interrupts in the log is put back
  # together, in the place where it ended.
  awk '{
      pid = $1
      sub(/^[0-9]+ +/, "")
      if (sub(/ <unfinished \.\.\.>$/, "")) { unfinished[pid] = $0; next }
      if (match($0, /^<\.\.\. [a-z0-9_]+ resumed>/)) {
        if (!(pid in unfinished)) next
        $0 = unfinished[pid] substr($0, RLENGTH + 1)
        delete unfinished[pid]
      }
      name = $0; sub(/\(.*/, "", name)
      if (name !~ /^[a-z0-9_]+$/) next
      count[name]++
      print name, count[name], $0
    }' "$log.raw" >"$log"
  echo "$log"
}

# Which calls are steps of writing: writes to files being made (not to
# standard output or error), opens for writing, fsyncs, links, renames and
# removals.
is_write_step() {
  # The tool's own record of the last screen is no step of the command, nor
  # is a sanitizer runtime's probe of its memory through a pipe.
  [[ $3 != *'/screen'[\>\"]* && $3 != *'<pipe:'* ]] || return 1
  case $1 in
    write) [[ $3 != write\(1\<* && $3 != write\(2\<* ]] ;;
    openat) [[ $3 == *O_TMPFILE* || $3 == *O_CREAT* || $3 == *O_WRONLY* ]] ;;
    fsync | fdatasync | syncfs | sync_file_range | linkat | renameat2 | renameat | rename | unlinkat | \
      unlink) true ;;
    *) false ;;
  esac
}

# The line number of the call after which the command's work is done: the
# link or rename that gives the finished file its final name (not a hidden
# work name). Every command that writes names a new file, the book's
# changes included.
naming_line() {
  awk '($1 == "linkat" || $1 ~ /^rename/) && $0 !~ /"\.vsx-[a-z0-9]*"[^"]*$/ { print NR; exit }' "$1"
}

error_for() {
  case $1 in
    write) echo ENOSPC ;;
    fsync | fdatasync | syncfs | sync_file_range) echo EIO ;;
    linkat | renameat | rename) echo ENOSPC ;;
    unlinkat | unlink) echo EIO ;;
    *) echo "" ;;
  esac
}

# Faults at each step of START + COMMAND.
fault_every_step() {
  local start=$1 command=$2 log
  log=$(trace_calls "$start" "$command")
  local naming
  naming=$(naming_line "$log")
  [ -n "$naming" ] || { rel_fail "$command: trace" "no call names the new file" "$log"; return; }
  local line=0 name index call
  while read -r name index call; do
    line=$((line + 1))
    is_write_step "$name" "$index" "$call" || continue
    local where="$name #$index"
    local error
    error=$(error_for "$name")
    if [ -n "$error" ]; then
      local w
      w=$(rel_new_world "$start")
      rel_run "$w" "$command" strace -f -o /dev/null -e trace=$TRACED \
        -e inject="$name:error=$error:when=$index"
      if [ "$line" -le "$naming" ]; then
        rel_check "$command from $start, $error at $where" "$w" "$start" "$command" before 101
      else
        # After the name: the new file is complete; what is left to fail
        # only makes the command report it.
        rel_check "$command from $start, $error at $where (after naming)" "$w" "$start" \
          "$command" "golden kept split" "0 101"
      fi
    fi
    local w
    w=$(rel_new_world "$start")
    rel_run "$w" "$command" strace -f -o /dev/null -e trace=$TRACED \
      -e inject="$name:signal=KILL:when=$index"
    rel_restart "$w"
    rel_check "$command from $start, SIGKILL at $where" "$w" "$start" "$command" \
      "before golden kept" 137
  done <"$log"
}

# A file system without unnamed files, and one without the no-replace
# rename: the same end, through a hidden work name that goes again.
fallbacks() {
  local start=$1 command=$2 log
  log=$(trace_calls "$start" "$command")
  local tmpfile
  tmpfile=$(awk '$1 == "openat" && /O_TMPFILE/ { print $2 }' "$log")
  [ -n "$tmpfile" ] || return 0
  local injects=() t
  for t in $tmpfile; do injects+=(-e "inject=openat:error=EOPNOTSUPP:when=$t"); done
  local w
  w=$(rel_new_world "$start")
  rel_run "$w" "$command" strace -f -o /dev/null -e trace=$TRACED "${injects[@]}"
  rel_check "$command from $start, no unnamed files" "$w" "$start" "$command" golden 0
  w=$(rel_new_world "$start")
  rel_run "$w" "$command" strace -f -o /dev/null -e trace=$TRACED "${injects[@]}" \
    -e inject=renameat2:error=EINVAL
  rel_check "$command from $start, no unnamed files nor no-replace rename" "$w" "$start" \
    "$command" golden 0
  # A full disk at the first write of the work file: the named work file
  # must go as well.
  local first
  first=$(awk '$1 == "write" && $3 !~ /^write\([12]</ && $3 !~ /<pipe:/ && $3 !~ /\/screen>/ {
    print $2; exit }' "$log")
  if [ -n "$first" ]; then
    w=$(rel_new_world "$start")
    rel_run "$w" "$command" strace -f -o /dev/null -e trace=$TRACED "${injects[@]}" \
      -e inject="write:error=ENOSPC:when=$first"
    rel_check "$command from $start, no unnamed files, ENOSPC at write #$first" "$w" "$start" \
      "$command" before 101
  fi
}

# The order of the durable steps in a clean run: every naming of a file
# comes after an fsync of that file (after its last write), and its folder
# is synced before anything is erased and before the command ends. New
# Public Key names its two files one right after the other and then syncs
# both folders, so that only the second rename can come between them. A
# record added to a book is a new book named over the old, and no file is
# written where it lies.
durable_order() {
  local start=$1 command=$2 log
  log=$(trace_calls "$start" "$command")
  local verdict
  if ! awk '$1 == "linkat" || $1 ~ /^rename/ { found = 1 } END { exit !found }' "$log"; then
    verdict="no file was given its name"
  elif grep -q 'O_APPEND' "$log"; then
    verdict="a file was opened to be appended to in place"
  else
    verdict=$(awk '
    function fdof(call,   s) { s = call; sub(/^[a-z0-9_]+\(/, "", s); sub(/<.*/, "", s); return s }
    function pathof(call,   s) { s = call; sub(/^[^<]*</, "", s); sub(/>.*/, "", s); return s }
    $1 == "openat" && (/O_TMPFILE/ || /O_CREAT/) && / = [0-9]+</ {
      fd = $0; sub(/.* = /, "", fd); sub(/<.*/, "", fd); file[fd] = 1; synced[fd] = 0
    }
    $1 == "write" { fd = fdof($3); if (fd in file) synced[fd] = 0 }
    $1 == "fsync" {
      fd = fdof($3)
      if (fd in file) synced[fd] = 1
      if (pathof($3) in pendingDir) { delete pendingDir[pathof($3)]; pending-- }
    }
    # A sync of the whole file system: every file as written so far, and
    # every folder (the worlds lie on one file system).
    $1 == "syncfs" {
      for (fd in file) synced[fd] = 1
      for (dir in pendingDir) delete pendingDir[dir]
      pending = 0
    }
    # Erasing a file the user had (not a work name) waits for the folder of
    # every new name.
    ($1 == "unlink" || $1 == "unlinkat") && pending && $0 !~ /\.vsx-[a-z0-9]*"/ {
      print "erased before the folder of a new name was synced: " $0; exit
    }
    # A naming: its target, the last quoted name, is not a hidden work name.
    ($1 == "linkat" || $1 ~ /^rename/) && $0 !~ /"\.vsx-[a-z0-9]*"[^"]*$/ {
      # The named file: the descriptor of /proc/self/fd/N, or the work file
      # synced last.
      ok = 0
      if (match($0, /\/proc\/self\/fd\/[0-9]+/)) {
        fd = substr($0, RSTART + 14, RLENGTH - 14); ok = (fd in file) && synced[fd]
      } else {
        for (fd in file) if (synced[fd]) ok = 1
      }
      if (!ok) { print "named before it was synced: " $0; exit }
      dir = $0; sub(/^[^,]*, "[^"]*", [0-9]+</, "", dir)
      if ($1 == "linkat") { dir = $0; sub(/^.*", [0-9]+</, "", dir) }
      sub(/>.*/, "", dir); if (!(dir in pendingDir)) { pendingDir[dir] = 1; pending++ }; names++
    }
    END {
      if (pending) print "the folder was not synced after the last name"
      else if (!names) print "nothing was named"
      else print "ok " names " names"
    }' "$log")
  fi
  if [[ $verdict == ok* ]]; then
    rel_pass "$command from $start: durable order (${verdict#ok })"
  else
    rel_fail "$command from $start: durable order" "$verdict" "$log"
  fi
}

# Three files of one call are made durable, named and erased as a group.
# After a fault or a kill at any step of that, each of them is whole on its
# own: its source as it was, its new file complete beside it, or both.
three_files() {
  local w=$1
  mkdir "$w/three"
  local n
  for n in a b c; do
    head -c $((100000 + ${#n} * 7)) /dev/urandom >"$w/work/$n.txt"
    cp "$w/work/$n.txt" "$w/three/"
  done
  rm "$w/work/letter.txt"
}
rel_derive_changed std3 std three_files
# The same files encrypted, as a clean run of the command line makes them.
rel_derive_changed enc3 std3 true
(cd "$REL_TMP/start-enc3/work" && "$TOOL" --drive ../c --screen "$REL_TMP/screen" \
  --cli encrypt --to Alice a.txt b.txt c.txt >/dev/null && rm a.txt b.txt c.txt) ||
  rel_fail "three files" "the encrypted start could not be made"
mkdir "$REL_TMP/start-enc3/vsx"
cp "$REL_TMP"/start-enc3/work/*.VSX "$REL_TMP/start-enc3/vsx/"

# Each of a, b and c in WORLD after COMMAND: "source" (as it was, nothing
# made), "done" or "both" (the new file complete, the source still there);
# anything else, a work file or a partial file beside them included, is
# "broken".
each_file() {
  local w=$1 command=$2 n made gone extension
  local from=$REL_TMP/start-enc3/vsx to=$REL_TMP/start-std3/three
  extension=.VSX
  if [[ $command == encrypt* ]]; then
    from=$REL_TMP/start-std3/three to=$REL_TMP/start-enc3/vsx extension=.txt
  fi
  local expected
  for n in a b c; do
    local source=$n$extension result=$n.txt
    [[ $command == encrypt* ]] && result=$n.VSX
    local has_source=0 has_result=0
    if [ -e "$w/work/$source" ]; then
      cmp -s "$w/work/$source" "$from/$source" || { echo "$n broken"; continue; }
      has_source=1
    fi
    if [ -e "$w/work/$result" ]; then
      cmp -s "$w/work/$result" "$to/$result" || { echo "$n broken"; continue; }
      has_result=1
    fi
    # Encrypt keeps its source: for it both is done and the result alone
    # is broken.
    local state=$has_source$has_result
    [[ $command == encrypt* ]] && state=e$state
    case $state in
      10 | e10) echo "$n source" ;;
      01 | e11) echo "$n done" ;;
      11) echo "$n both" ;;
      *) echo "$n broken" ;;
    esac
  done
  expected=$(ls -A "$w/work" | grep -vxE '[abc]\.(txt|VSX)')
  [ -z "$expected" ] || echo "left $expected"
}

# After a clean run of COMMAND the three are done; after a fault or kill
# at a step of the group, each one is whole and the exit code one of CODES.
group_step() {
  local start=$1 command=$2 codes=$3
  shift 3
  local w states
  w=$(rel_new_world "$start")
  rel_run "$w" "$command" strace -f -o /dev/null -e trace=$TRACED "$@"
  states=$(each_file "$w" "$command" | tr '\n' ' ')
  local what="$command from $start${1:+, $*}"
  if [[ $states == *broken* || $states == *left* ]]; then
    rel_fail "$what" "files not whole: $states (exit $REL_RC)" "$w/../err"
  elif [[ " $codes " != *" $REL_RC "* ]]; then
    rel_fail "$what" "exit code $REL_RC, wanted $codes: $states" "$w/../err"
  elif [ $# -eq 0 ] && [ "$states" != "a done b done c done " ]; then
    rel_fail "$what" "a clean run left $states"
  elif [[ $REL_RC == 0 && $states != "a done b done c done " ]]; then
    rel_fail "$what" "success reported with $states"
  else
    rel_pass "$what: $states(exit $REL_RC)"
  fi
}

for pair in "std3 encrypt-three-cli" "enc3 decrypt-three-cli"; do
  read -r start command <<<"$pair"
  durable_order "$start" "$command"
  group_step "$start" "$command" 0
  # Each file system sync, naming and erasure of the group; these steps are
  # all made by the one thread that names the group, so their counts are
  # that thread's.
  log=$(trace_calls "$start" "$command")
  for call in syncfs linkat unlink; do
    count=$(awk -v c=$call '$1 == c' "$log" | wc -l)
    for ((k = 1; k <= count; k++)); do
      group_step "$start" "$command" 137 -e inject=$call:signal=KILL:when=$k
      group_step "$start" "$command" 101 -e inject=$call:error="$(error_for $call)":when=$k
    done
  done
done

for pair in "std newkey" "nokeys newkey" "std add" "nobook add" "std delete" "std encrypt" \
  "enc decrypt" "std newkey-cli" "nokeys newkey-cli" "std add-cli" "nobook add-cli" \
  "std delete-cli" "std encrypt-cli" "enc decrypt-cli"; do
  read -r start command <<<"$pair"
  durable_order "$start" "$command"
  fault_every_step "$start" "$command"
  fallbacks "$start" "$command"
done

rel_summary
