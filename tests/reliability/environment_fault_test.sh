#!/usr/bin/env bash
# Faults of the world around the program, as one table of (command, fault,
# starting state) with the one checker of lib.sh: a file-size limit, a
# small disk that fills up, read-only files and folders (as another user,
# immutable, on a read-only mount), names already taken, links planted
# where the program writes included, and an ACL that cannot be set.
#
# Usage: environment_fault_test.sh PATH_TO_VSX_SCRIPTED
TOOL=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/../tools/other_user.sh"

# The cases run as other users (nobody, and user 1000 for the rows of a
# group) need root, a switch that works, and a program they can reach: a
# copy in this test's folder, which a clone in a private folder is not.
mkdir "$REL_TMP/bin" && cp "$TOOL" "$REL_TMP/bin/" && TOOL=$REL_TMP/bin/$(basename "$TOOL")
OTHER_WHY=""
if rel_have setpriv; then
  OTHER_WHY=$(other_user_why 65534 65534 "$REL_TMP" "$TOOL")
  [ -n "$OTHER_WHY" ] || OTHER_WHY=$(other_user_why 1000 1000 "$REL_TMP" "$TOOL")
fi
# other_skip NAME: the case NAME cannot run as another user here.
other_skip() {
  if ! rel_have setpriv; then
    rel_skip "$1" "setpriv is not installed"
  else
    rel_skip_sandbox "$1" "$OTHER_WHY"
  fi
}
other_users() { rel_have setpriv && [ -z "$OTHER_WHY" ]; }

rel_make_worlds 3000000 || { echo "FAIL: the start worlds could not be made"; exit 1; }

# --- starting states ---------------------------------------------------------

# A book of just under 1 KiB, so that a size limit of 1 KiB stops the next
# record part way.
pad_book() {
  local book=$1/c/vsx10/records.dat
  while [ "$(stat -c %s "$book")" -lt 953 ]; do
    printf 'Pad\r\n%s\r\n' "$REL_DAVE_KEY" >>"$book"
  done
  [ "$(stat -c %s "$book")" -lt 1024 ]
}
as_nobody() { chown -R 65534:65534 "$1"; }
ro_work() { as_nobody "$1" && chmod 555 "$1/work"; }
ro_drive() { as_nobody "$1" && chmod 555 "$1/c"; }
ro_vsx10() { as_nobody "$1" && chmod 555 "$1/c/vsx10"; }
ro_pdata() { as_nobody "$1" && chmod 444 "$1/c/vsx10/pdata.dat"; }
ro_book() { as_nobody "$1" && chmod 444 "$1/c/vsx10/records.dat"; }
ro_vsx() { as_nobody "$1" && chmod 444 "$1/work/letter.VSX"; }
victim() { printf 'the victim file\n' >"$1/victim"; }
vsx_taken() { printf 'not an encrypted file\n' >"$1/work/letter.VSX"; }
vsx_dangling() { ln -s ../nowhere "$1/work/letter.VSX"; }
vsx_link() { victim "$1" && ln -s ../victim "$1/work/letter.VSX"; }
vsx_folder() { mkdir "$1/work/letter.VSX"; }
# The names the original design used for its work files, as files and as
# links to a file the program must never write.
old_work_names() {
  victim "$1" && printf 'my temp\n' >"$1/work/temp" && ln -s ../victim "$1/work/letter.TMP" &&
    ln -s ../victim "$1/work/temp.dat"
}
temprec_link() { victim "$1" && ln -s ../../victim "$1/c/vsx10/temprec.dat"; }
plain_taken() { printf 'my own letter\n' >"$1/work/letter.txt"; }
plain_link() { victim "$1" && ln -s ../victim "$1/work/letter.txt"; }
plain_folder() { mkdir "$1/work/letter.txt"; }
pipe_book() { rm "$1/c/vsx10/records.dat" && mkfifo "$1/c/vsx10/records.dat"; }
pdata_folder() { rm "$1/c/vsx10/pdata.dat" && mkdir -p "$1/c/vsx10/pdata.dat/inside"; }
pdata_pipe() { rm "$1/c/vsx10/pdata.dat" && mkfifo "$1/c/vsx10/pdata.dat"; }
ro_pdata_root() { chmod 444 "$1/c/vsx10/pdata.dat"; }

rel_derive_changed padbook std pad_book
if other_users; then
  for s in ro_work ro_drive ro_vsx10 ro_pdata ro_book; do rel_derive_changed "$s" std "$s"; done
  rel_derive_changed ro_work_enc enc ro_work
  rel_derive_changed ro_vsx enc ro_vsx
fi
for s in vsx_taken vsx_dangling vsx_link vsx_folder old_work_names temprec_link; do
  rel_derive "$s" std "$s"
done
rel_derive old_work_names_enc enc old_work_names
for s in plain_taken plain_link plain_folder; do rel_derive "$s" enc "$s"; done
for s in pipe_book pdata_folder pdata_pipe ro_pdata_root; do rel_derive_changed "$s" std "$s"; done

# --- how a case is run ---------------------------------------------------------

# run_case RUNNER ARG WORLD COMMAND: runs the command under one kind of fault.
run_case() {
  local runner=$1 arg=$2 w=$3 command=$4
  case $runner in
    plain) rel_run "$w" "$command" ;;
    # A run that must not wait for ever: stopped after ARG seconds (exit 124).
    timed) rel_run "$w" "$command" timeout -k 5 "$arg" ;;
    # Size limit in KiB; the program ignores SIGXFSZ, so it is a write error.
    ulimit) rel_run "$w" "$command" bash -c 'ulimit -f "$0" && exec "$@"' "$arg" ;;
    nobody) rel_run "$w" "$command" setpriv --reuid=65534 --regid=65534 --clear-groups ;;
    immutable)
      chattr +i "$w/$arg"
      rel_run "$w" "$command"
      chattr -i "$w/$arg"
      ;;
    # The folder ARG of the world mounted read-only in a mount namespace of
    # this run alone (entered again, as the current directory was entered
    # before the mount).
    romount)
      rel_run "$w" "$command" unshare -m bash -c \
        'mount --bind "$0" "$0" && mount -o remount,ro,bind "$0" "$0" && cd "$0" && exec "$@"' \
        "$w/$arg"
      ;;
    # A disk of 16 MiB with ARG KiB left free when the command starts: the
    # world is copied onto it in a mount namespace and back after the run.
    tmpfs)
      local fs
      fs=$(dirname "$w")/fs
      mkdir -p "$fs"
      unshare -m bash -c '
        set -e
        fs=$1 w=$2 free=$3
        shift 3
        mount -t tmpfs -o size=16m tmpfs "$fs"
        cp -a "$w" "$fs/w"
        dd if=/dev/zero of="$fs/fill" bs=4k 2>/dev/null || true
        [ "$free" -eq 0 ] || truncate -s "-${free}K" "$fs/fill"
        set +e
        REL_OUT=${w%/*} "$@" "$fs/w" ; echo $? >"${w%/*}/rc"
        rm -rf "$w" && cp -a "$fs/w" "$w"' _ "$fs" "$w" "$arg" tmpfs_inner "$command"
      REL_RC=$(cat "${w%/*}/rc" 2>/dev/null || echo 99)
      ;;
  esac
}

# Runs inside the namespace of a tmpfs case, on the copy of the world.
tmpfs_inner() {
  local command=$1 w=$2
  rel_run "$w" "$command"
  return "$REL_RC"
}
export -f tmpfs_inner rel_run rel_command_args
export TOOL REL_DAVE_KEY

need() {
  local tool
  for tool in "$@"; do rel_have "$tool" || return 1; done
  # A machine may have the tools but not the right to use them (a container
  # without mount namespaces): that is a skip too, not a failure.
  case " $* " in
    *" unshare "*) unshare -m true 2>/dev/null || return 1 ;;
  esac
}

# --- the table ---------------------------------------------------------------
# name | start | command | runner | argument | outcomes | exit codes | screen text
CASES=$(
  cat <<'EOF'
encrypt, size limit 0 KiB|std|encrypt|ulimit|0|before|101|
encrypt, size limit 1 KiB (header fits)|std|encrypt|ulimit|1|before|101|
encrypt, size limit half the file|std|encrypt|ulimit|1500|before|101|
encrypt, size limit just short of the file|std|encrypt|ulimit|2929|before|101|
encrypt, size limit above the file|std|encrypt|ulimit|8192|golden|0|
decrypt, size limit 0 KiB|enc|decrypt|ulimit|0|before|101|
decrypt, size limit half the file|enc|decrypt|ulimit|1500|before|101|
decrypt, size limit just short of the file|enc|decrypt|ulimit|2929|before|101|
decrypt, size limit above the file|enc|decrypt|ulimit|8192|golden|0|
new key, size limit 0 KiB|std|newkey|ulimit|0|before|101|
new key, no keys yet, size limit 0 KiB|nokeys|newkey|ulimit|0|before|101|
add, size limit stops the record part way|padbook|add|ulimit|1|before|101|
add, no book yet, size limit 0 KiB|nobook|add|ulimit|0|before|101|
delete, size limit 0 KiB|std|delete|ulimit|0|before|101|
encrypt, disk full|std|encrypt|tmpfs|0|before|101|
encrypt, disk fills part way|std|encrypt|tmpfs|1024|before|101|
encrypt, room enough|std|encrypt|tmpfs|4096|golden|0|
decrypt, disk full|enc|decrypt|tmpfs|0|before|101|
decrypt, disk fills part way|enc|decrypt|tmpfs|1024|before|101|
new key, disk full|std|newkey|tmpfs|0|before|101|
add, no book yet, disk full|nobook|add|tmpfs|0|before|101|
add, disk full, the book made anew in full|std|add|tmpfs|0|before|101|
delete, disk full|std|delete|tmpfs|0|before|101|
encrypt, read-only folder|ro_work|encrypt|nobody||before|5|
decrypt, read-only folder|ro_work_enc|decrypt|nobody||before|5|
new key, read-only personal data file|ro_pdata|newkey|nobody||before|5|
new key, read-only drive folder|ro_drive|newkey|nobody||before|5|
add, read-only book|ro_book|add|nobody||before|5|
delete, read-only book|ro_book|delete|nobody||before|5|
delete, read-only vsx10 folder|ro_vsx10|delete|nobody||before|5|
decrypt, read-only .VSX in a writable folder|ro_vsx|decrypt|nobody||golden|0|
add, immutable book|std|add|immutable|c/vsx10/records.dat|before|5|
delete, immutable book|std|delete|immutable|c/vsx10/records.dat|before|5|
new key, immutable personal data file|std|newkey|immutable|c/vsx10/pdata.dat|before|5|
new key, immutable private key file|std|newkey|immutable|c/vsx.dat|before|5|
decrypt, immutable .VSX|enc|decrypt|immutable|work/letter.VSX|kept|5|
encrypt, read-only mount|std|encrypt|romount|work|before|5|
decrypt, read-only mount|enc|decrypt|romount|work|before|5|
encrypt, .VSX name taken|vsx_taken|encrypt-stop|plain||before|90|file name already in use!
encrypt, .VSX name a dangling link|vsx_dangling|encrypt-stop|plain||before|90|file name already in use!
encrypt, .VSX name a link to another file|vsx_link|encrypt-stop|plain||before|90|file name already in use!
encrypt, .VSX name a folder|vsx_folder|encrypt-stop|plain||before|90|file name already in use!
encrypt, temp and NAME.TMP taken, as a file and as links|old_work_names|encrypt|plain||golden|0|
decrypt, temp.dat taken as a link, temp as a file|old_work_names_enc|decrypt|plain||golden|0|
delete, temprec.dat planted as a link|temprec_link|delete|plain||golden|0|
subcommand encrypt, size limit half the file|std|encrypt-cli|ulimit|1500|before|101|
subcommand decrypt, size limit half the file|enc|decrypt-cli|ulimit|1500|before|101|
subcommand new key, size limit 0 KiB|std|newkey-cli|ulimit|0|before|101|
subcommand add, size limit stops the record part way|padbook|add-cli|ulimit|1|before|101|
subcommand delete, size limit 0 KiB|std|delete-cli|ulimit|0|before|101|
subcommand encrypt, disk fills part way|std|encrypt-cli|tmpfs|1024|before|101|
subcommand decrypt, disk fills part way|enc|decrypt-cli|tmpfs|1024|before|101|
subcommand encrypt, read-only folder|ro_work|encrypt-cli|nobody||before|5|
subcommand decrypt, read-only folder|ro_work_enc|decrypt-cli|nobody||before|5|
subcommand new key, read-only personal data file|ro_pdata|newkey-cli|nobody||before|5|
subcommand add, read-only book|ro_book|add-cli|nobody||before|5|
subcommand delete, read-only vsx10 folder|ro_vsx10|delete-cli|nobody||before|5|
subcommand decrypt, immutable .VSX|enc|decrypt-cli|immutable|work/letter.VSX|kept|5|
subcommand encrypt, .VSX name taken|vsx_taken|encrypt-cli|plain||before|13|
subcommand encrypt, .VSX name a link to another file|vsx_link|encrypt-cli|plain||before|13|
subcommand decrypt, output name taken|plain_taken|decrypt-cli|plain||before|13|
subcommand decrypt --force, output name a folder|plain_folder|decrypt-force-cli|plain||before|13|
subcommand encrypt, temp and NAME.TMP taken, as a file and as links|old_work_names|encrypt-cli|plain||golden|0|
add, the book a pipe|pipe_book|add|timed|20|before|5|
delete, the book a pipe: run-time error 5, as for a book that cannot be read|pipe_book|delete|timed|20|before|5|
new key, personal data file a folder: the old private key stays|pdata_folder|newkey|timed|20|before|5|
new key, personal data file a pipe|pdata_pipe|newkey|timed|20|before|5|
new key, personal data file without write permission, as its owner|ro_pdata_root|newkey|plain||before|5|
subcommand add, the book a pipe|pipe_book|add-cli|timed|20|before|5|
subcommand new key, personal data file a folder|pdata_folder|newkey-cli|timed|20|before|5|
EOF
)

while IFS='|' read -r name start command runner arg outcomes codes screen; do
  case $runner in
    tmpfs | romount) need unshare mount || { rel_skip_sandbox "$name" "unshare or mount is missing or not allowed here"; continue; } ;;
    nobody) other_users || { other_skip "$name"; continue; } ;;
    immutable) need chattr && chattr +i "$REL_TMP" 2>/dev/null && chattr -i "$REL_TMP" ||
      { rel_skip_sandbox "$name" "chattr +i does not work here"; continue; } ;;
  esac
  w=$(rel_new_world "$start")
  run_case "$runner" "$arg" "$w" "$command"
  if [ -n "$screen" ] && ! grep -qF "$screen" "$w/../err"; then
    rel_fail "$name" "the screen did not show \"$screen\"" "$w/../err"
    continue
  fi
  rel_check "$name" "$w" "$start" "$command" "$outcomes" "$codes"
done <<<"$CASES"

# --- an existing output name when decrypting: the question ----------------------

# decrypt_answer NAME START COMMAND CHECK...: after the run, CHECK (a shell
# test over the world $w) must hold, letter.VSX must be gone, and the
# decrypted bytes must be the original letter.
decrypt_answer() {
  local name=$1 start=$2 command=$3 out=$4
  shift 4
  local w
  w=$(rel_new_world "$start")
  rel_run "$w" "$command"
  if [ "$REL_RC" -ne 0 ]; then
    rel_fail "$name" "exit code $REL_RC" "$w/../err"
  elif [ -e "$w/work/letter.VSX" ] || ! cmp -s "$w/work/$out" "$REL_TMP/start-std/work/letter.txt"; then
    rel_fail "$name" "letter.VSX is still there or $out is not the original"
  elif ! (cd "$w" && eval "$*"); then
    rel_fail "$name" "the file that was there before: $*"
  else
    rel_pass "$name"
  fi
}
decrypt_answer "decrypt, output name taken, N and a new name" plain_taken decrypt-copy copy.txt \
  '[ "$(cat work/letter.txt)" = "my own letter" ]'
decrypt_answer "decrypt, output name taken, Y replaces it" plain_taken decrypt-replace letter.txt true
decrypt_answer "decrypt, output name a link, Y replaces the link and not its target" plain_link \
  decrypt-replace letter.txt '[ ! -L work/letter.txt ] && [ "$(cat victim)" = "the victim file" ]'
decrypt_answer "subcommand decrypt --force, output name taken" plain_taken decrypt-force-cli \
  letter.txt true
decrypt_answer "subcommand decrypt --force, output name a link, the link is replaced" plain_link \
  decrypt-force-cli letter.txt '[ ! -L work/letter.txt ] && [ "$(cat victim)" = "the victim file" ]'
decrypt_answer "decrypt, output name a folder, Y is refused and a new name asked" plain_folder \
  decrypt-y-copy copy.txt '[ -d work/letter.txt ] && [ -z "$(ls -A work/letter.txt)" ]'

# --- permissions of what is written -------------------------------------------

# A .VSX is no wider than its source (its bits less the umask, its group
# and its ACL); a rewrite keeps the bits, the group and the ACL of the file
# it replaces; a new book is the user's alone. Every row runs on the disk's
# file system (ext4 here) and on a tmpfs, as root or, where a row names
# one, as user 1000 (setpriv). The check runs with $F the file made.
mode_source() { chmod "$2" "$1/work/letter.txt"; }
mode_book() { chmod "$2" "$1/c/vsx10/records.dat"; }
mode_pdata() { chmod "$2" "$1/c/vsx10/pdata.dat"; }
deny_nobody() { chmod 644 "$1/work/letter.txt" && setfacl -m u:nobody:--- "$1/work/letter.txt"; }
group_shut() { chmod 644 "$1/work/letter.txt" && setfacl -m g::---,m::r-- "$1/work/letter.txt"; }
# The world is user 1000's; the source is of group 2000, with bits $2.
source_of_2000() { chown -R 1000:1000 "$1" && chgrp 2000 "$1/work/letter.txt" && chmod "$2" "$1/work/letter.txt"; }
book_shared() { chgrp 2000 "$1/c/vsx10/records.dat" && setfacl -m u:nobody:r-- "$1/c/vsx10/records.dat"; }
pdata_of_2000() { chgrp 2000 "$1/c/vsx10/pdata.dat" && chmod 640 "$1/c/vsx10/pdata.dat"; }
# Whether a user (uid gid, no other groups) could read $F.
reads() { setpriv --reuid="$1" --regid="$2" --clear-groups cat "$F" >/dev/null 2>&1; }
group_of() { [ "$(stat -c %g "$F")" = "$1" ]; }
# mode_verdict NAME WORLD FILE WANT CHECK: passes the case when the last
# run ended with exit 0 and left FILE (in WORLD) with mode WANT, and CHECK
# holds with $F the file.
mode_verdict() {
  local name=$1 w=$2 file=$3 want=$4 check=$5 got
  F=$w/$file
  got=$(stat -c %a "$F" 2>/dev/null)
  if [ "$REL_RC" != 0 ]; then
    rel_fail "$name" "exit $REL_RC" "$w/../err"
  elif [ "$got" != "$want" ]; then
    rel_fail "$name" "$file is $got, wanted $want"
  elif ! eval "$check"; then
    rel_fail "$name" "$check: $(getfacl -c "$F" 2>/dev/null | xargs) group $(stat -c %g "$F")"
  else
    rel_pass "$name ($want)"
  fi
}
# name | start | set-up and its mode | command | umask | file | mode wanted | runs as | check
MODE_CASES=$(
  cat <<'EOF'
encrypt a 0600 source, umask 022|std|mode_source 600|encrypt|022|work/letter.VSX|600|root|true
encrypt a 0666 source, umask 000|std|mode_source 666|encrypt|000|work/letter.VSX|666|root|true
encrypt a 0666 source, umask 022|std|mode_source 666|encrypt|022|work/letter.VSX|644|root|true
encrypt a 0644 source, umask 077|std|mode_source 644|encrypt|077|work/letter.VSX|600|root|true
encrypt a 0644 source whose ACL shuts nobody out|std|deny_nobody 0|encrypt|022|work/letter.VSX|644|root|! reads 65534 65534 && reads 1000 1000
encrypt -o a named file from a 0644 source whose ACL shuts nobody out|std|deny_nobody 0|encrypt-o-cli|022|work/sent.VSX|644|root|! reads 65534 65534 && reads 1000 1000
encrypt a source of group::--- and mask::r--|std|group_shut 0|encrypt|022|work/letter.VSX|644|root|! reads 65534 0 && group_of 0
encrypt a 0640 source of group 2000 as a member of it whose own group is 1000|std|source_of_2000 640|encrypt|022|work/letter.VSX|640|1000 1000 2000|group_of 2000 && ! reads 65534 1000
encrypt a 0644 source of group 2000 as one not in it: the group's bits go|std|source_of_2000 644|encrypt|022|work/letter.VSX|604|1000 1000 -|group_of 1000
encrypt a 0640 source of group 2000 as one not in it: only the owner reads|std|source_of_2000 640|encrypt|000|work/letter.VSX|600|1000 1000 -|group_of 1000
delete from a 0640 book, umask 000|std|mode_book 640|delete|000|c/vsx10/records.dat|640|root|true
delete from a 0600 book, umask 022|std|mode_book 600|delete|022|c/vsx10/records.dat|600|root|true
delete from a 0644 book, umask 077|std|mode_book 644|delete|077|c/vsx10/records.dat|644|root|true
delete from a book of group 2000 that nobody may read by its ACL|std|book_shared 0|delete|077|c/vsx10/records.dat|640|root|group_of 2000 && getfacl -c "$F" 2>/dev/null | grep -qx 'user:nobody:r--'
new key over a 0600 personal data file, umask 022|std|mode_pdata 600|newkey|022|c/vsx10/pdata.dat|600|root|true
new key over a 0664 personal data file, umask 077|std|mode_pdata 664|newkey|077|c/vsx10/pdata.dat|664|root|true
new key over a personal data file of group 2000|std|pdata_of_2000 0|newkey|022|c/vsx10/pdata.dat|640|root|group_of 2000
new key, the private key file, umask 000|std|true 0|newkey|000|c/vsx.dat|400|root|true
add to no book yet, umask 000|nobook|true 0|add|000|c/vsx10/records.dat|600|root|true
EOF
)
SHM_ROOT=$(mktemp -d /dev/shm/vsx-modes.XXXXXX 2>/dev/null) && chmod 755 "$SHM_ROOT"
# The tools a row cannot run without: setfacl for the rows that set or read
# an ACL. The rows that run or read as another user need other_users, and
# those that give a file to user 1000 or group 2000 need root.
row_tools() {
  case "$setup $check" in *deny_nobody* | *group_shut* | *book_shared* | *getfacl*) echo setfacl ;; esac
}
row_as_other() { [ "$as" != root ] || [[ "$check" == *reads* ]]; }
row_gives_away() { [[ "$setup" == *_2000* || "$setup" == book_shared* ]]; }
while IFS='|' read -r name start setup command mask file want as check; do
  missing=$(for tool in $(row_tools); do rel_have "$tool" || echo "$tool"; done | head -n 1)
  if [ -n "$missing" ]; then
    rel_skip "$name" "$missing is not installed"
    continue
  fi
  if row_as_other && ! other_users; then
    other_skip "$name"
    continue
  fi
  if row_gives_away && [ "$(id -u)" -ne 0 ]; then
    rel_skip_sandbox "$name" "only root may give a file to another user or group"
    continue
  fi
  for fs in disk tmpfs; do
    w=$(rel_new_world "$start")
    if [ "$fs" = tmpfs ]; then
      [ -n "$SHM_ROOT" ] || { rel_skip "$name on tmpfs" "no tmpfs at /dev/shm"; continue; }
      moved=$(mktemp -d "$SHM_ROOT/case.XXXXXX") && chmod 755 "$moved" && cp -a "$w" "$moved/w" &&
        rm -rf "$w" && w=$moved/w
    fi
    read -r fn bits <<<"$setup"
    $fn "$w" "$bits"
    prefix=()
    if [ "$as" != root ]; then
      read -r uid gid groups <<<"$as"
      prefix=(setpriv --reuid="$uid" --regid="$gid")
      if [ "$groups" = - ]; then prefix+=(--clear-groups); else prefix+=(--groups="$groups"); fi
    fi
    rel_run "$w" "$command" "${prefix[@]}" bash -c 'umask "$0" && exec "$@"' "$mask"
    mode_verdict "$name on $fs" "$w" "$file" "$want" "$check"
  done
done <<<"$MODE_CASES"
[ -z "$SHM_ROOT" ] || rm -rf "$SHM_ROOT"

# --- an ACL that cannot be carried -------------------------------------------------

# Where the source's ACL cannot be set on the file made from it (a file
# system without ACLs says EOPNOTSUPP, a user-space one may say EPERM), only
# the owner keeps any bits: with the source's bits alone the people its ACL
# shuts out would read the new file. No file system here refuses ACLs, so
# the refusal is injected into fsetxattr, the one call that sets an ACL
# (reading it, fgetxattr, works, so the source's ACL is known). Each row's
# source has an ACL that shuts someone out whom its bits let in.
pdata_deny_nobody() { chmod 644 "$1/c/vsx10/pdata.dat" && setfacl -m u:nobody:--- "$1/c/vsx10/pdata.dat"; }
# name | start | set-up | command | file | error of fsetxattr | mode wanted | check
ACL_REFUSED_CASES=$(
  cat <<'EOF'
encrypt a 0644 source whose ACL shuts nobody out, no ACL can be set|std|deny_nobody|encrypt|work/letter.VSX|EOPNOTSUPP|600|! reads 65534 65534 && ! reads 1000 1000
encrypt -o likewise, the ACL refused with EPERM|std|deny_nobody|encrypt-o-cli|work/sent.VSX|EPERM|600|! reads 65534 65534
encrypt a source of group::--- and mask::r--, no ACL can be set|std|group_shut|encrypt|work/letter.VSX|EOPNOTSUPP|600|! reads 65534 0 && group_of 0
delete from a book of group 2000 with an ACL, no ACL can be set: the group is still carried|std|book_shared|delete|c/vsx10/records.dat|EOPNOTSUPP|600|group_of 2000 && ! reads 65534 65534
new key over a 0644 personal data file whose ACL shuts nobody out, no ACL can be set|std|pdata_deny_nobody|newkey|c/vsx10/pdata.dat|EPERM|600|! reads 65534 65534
EOF
)
# Every row reads as nobody.
if ! rel_have strace || ! strace -o /dev/null -e inject=getpid:error=EPERM true 2>/dev/null; then
  rel_skip "an ACL that cannot be carried" "strace with fault injection is not available"
elif ! rel_have setfacl; then
  rel_skip "an ACL that cannot be carried" "setfacl is not installed"
elif ! other_users; then
  other_skip "an ACL that cannot be carried"
else
  while IFS='|' read -r name start setup command file error want check; do
    w=$(rel_new_world "$start")
    $setup "$w" 0
    # The leak check of a sanitized build cannot run under a tracer.
    rel_run "$w" "$command" env ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
      strace -f -o /dev/null -e trace=fsetxattr -e inject=fsetxattr:error="$error" \
      bash -c 'umask "$0" && exec "$@"' 022
    mode_verdict "$name" "$w" "$file" "$want" "$check"
  done <<<"$ACL_REFUSED_CASES"
fi

# --- the address book as a link ---------------------------------------------------

# Add appends through the link and Delete rewrites the file it leads to, in
# its own folder: one book, the link kept, its file's mode kept.
name="a linked book, through Add and then Delete"
w=$(rel_new_world std)
mkdir "$w/shared"
mv "$w/c/vsx10/records.dat" "$w/shared/book.dat"
chmod 640 "$w/shared/book.dat"
ln -s ../../shared/book.dat "$w/c/vsx10/records.dat"
expected=$( (tr -d '\r' <"$w/shared/book.dat" | sed '3,4d'; printf 'Dave\n%s\n' "$REL_DAVE_KEY"))
rel_run "$w" add
add_rc=$REL_RC
rel_run "$w" delete
if [ "$add_rc" != 0 ] || [ "$REL_RC" != 0 ]; then
  rel_fail "$name" "exit $add_rc (add), $REL_RC (delete)" "$w/../err"
elif [ "$(readlink "$w/c/vsx10/records.dat")" != ../../shared/book.dat ]; then
  rel_fail "$name" "the link was replaced"
elif [ "$(tr -d '\r' <"$w/shared/book.dat")" != "$expected" ]; then
  rel_fail "$name" "the book does not hold Alice, Carol and Dave"
elif [ "$(stat -c %a "$w/shared/book.dat")" != 640 ]; then
  rel_fail "$name" "the book's mode became $(stat -c %a "$w/shared/book.dat")"
elif [ "$(ls -A "$w/shared")" != book.dat ] ||
  [ "$(ls -A "$w/c/vsx10" | xargs)" != "pdata.dat records.dat" ]; then
  rel_fail "$name" "other files were left: $(ls -A "$w/shared" "$w/c/vsx10" | xargs)"
else
  rel_pass "$name"
fi

rel_summary
