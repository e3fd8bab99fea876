# Whether a test may run a program as another user, the way the tests of
# what permissions stop do: only root may switch (setpriv), the switch must
# really happen (a sandbox may refuse it), and the other user must reach
# what it is to use, which a private folder above it (a HOME or a clone of
# mode 0700) shuts away.
#
# Source it, then:
#   other_user_why UID GID PATH...
#       prints nothing when this process can run a program as user UID of
#       group GID and that user can enter each folder PATH and run or read
#       each file PATH; else prints, on one line, why not. setpriv must be
#       installed (the caller says what its absence means).
#   other_user_folder UID GID
#       makes a new folder of user UID under TMPDIR (or /tmp) for a copy of
#       the program and the files it works on, and prints its path; check
#       with other_user_why that the user can reach it.

other_user_why() {
  local uid=$1 gid=$2 path
  shift 2
  if [ "$(id -u)" -ne 0 ]; then
    echo "only root may run a program as another user, and this is $(id -un)"
    return
  fi
  if [ "$(setpriv --reuid="$uid" --regid="$gid" --clear-groups id -u 2>/dev/null)" != "$uid" ]; then
    echo "setpriv cannot switch to user $uid here"
    return
  fi
  for path in "$@"; do
    # shellcheck disable=SC2016
    if ! setpriv --reuid="$uid" --regid="$gid" --clear-groups \
      bash -c 'if [ -d "$0" ]; then cd "$0"; else [ -r "$0" ]; fi' "$path" 2>/dev/null; then
      echo "user $uid cannot reach $path: a folder above it shuts others out"
      return
    fi
  done
}

other_user_folder() {
  local folder
  folder=$(mktemp -d "${TMPDIR:-/tmp}/vsx-other.XXXXXX") || return 1
  chmod 755 "$folder" && chown "$1:$2" "$folder" && echo "$folder"
}
