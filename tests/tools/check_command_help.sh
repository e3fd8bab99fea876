#!/usr/bin/env bash
# The commands' forms are written once, in the program's own --help; the
# README's table of commands and the manual page's COMMANDS section list
# the same forms, word for word. A new command or option goes into the
# synopsis in cli first; this check then names each copy that lacks
# it, and each form a copy shows that the program does not.
#
#   check_command_help.sh VSX128 ROOT
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 vsx128 ROOT" >&2; exit 2; }
program=$1
root=$2
source "$(dirname "$0")/cannot_run.sh"
export LC_ALL=C
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The forms of --help's synopsis: each line that starts a command, without
# what it does (two blanks or more apart).
"$program" --help | sed -n '/^Commands/,/^$/p' | sed -n 's/^  \(vsx128 .*\)$/\1/p' |
  sed 's/   *.*//' | sort >"$work/help"
[ -s "$work/help" ] || { echo "check_command_help: --help lists no command" >&2; exit 1; }

# The README's table: the first cell of each row that names a command.
sed -n 's/^| `\(vsx128 [^`]*\)` |.*/\1/p' "$root/README.md" | sed 's/\\|/|/g' | sort >"$work/README.md"

failed=0
compare() {
  local copy=$1
  if ! diff -u --label "--help" --label "$copy" "$work/help" "$work/$copy" >"$work/diff"; then
    echo "check_command_help: $copy lists other command forms than --help (- only in --help, + only in $copy):" >&2
    sed -n '3,$p' "$work/diff" | grep '^[-+]' >&2
    failed=1
  fi
}
compare README.md

# The manual page: each tag of the COMMANDS section, rendered by man on a
# page of its own and wide enough that no tag wraps.
if command -v man >/dev/null && command -v col >/dev/null; then
  {
    printf '.TH TAGS 1\n.SH TAGS\n'
    awk '/^\.SH / { on = ($0 == ".SH COMMANDS") } on && tag { print ".PP"; print } { tag = /^\.T[PQ]$/ }' \
      "$root/man/vsx128.1"
  } >"$work/tags.1"
  MANWIDTH=200 man -l "$work/tags.1" 2>/dev/null | col -b | sed -n 's/^ *\(vsx128 .*[^ ]\) *$/\1/p' |
    sort >"$work/vsx128.1"
  compare vsx128.1
else
  cannot_run "check_command_help, the manual page" "man or col is not installed" || failed=1
fi

[ "$failed" -eq 0 ] || exit 1
echo "check_command_help: the README and the manual page list the command forms of --help"
