#!/usr/bin/env bash
# The exit codes are listed in three places: the README's table, the
# manual page's EXIT STATUS and the list at the end of --help. The three
# list the same codes, and each code the program's constants give
# (cli/output/exit_codes.h, and the run-time errors of dos/run_time_error.h) is in
# them. That each listed code comes from the cause it is listed for is
# held by tests/e2e/command_line_test.sh, which reads the same tables.
#
#   check_exit_codes.sh VSX128 ROOT
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 vsx128 ROOT" >&2; exit 2; }
program=$1
root=$2
export LC_ALL=C
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tables=$root/tests/tools/exit_code_tables.py

# codes KIND ARG...: the codes one source lists, sorted, one a line.
codes() {
  python3 "$tables" "$@" | cut -f1 | sort -u
}
"$program" --help >"$work/help-text"
codes readme "$root/README.md" >"$work/README.md"
codes man "$root/man/vsx128.1" >"$work/vsx128.1"
codes help "$work/help-text" >"$work/--help"
codes program "$root/cli/output/exit_codes.h" "$root/dos/run_time_error.h" >"$work/program"

failed=0
for copy in vsx128.1 --help; do
  if ! diff -u --label README.md --label "$copy" "$work/README.md" "$work/$copy" >"$work/diff"; then
    echo "check_exit_codes: $copy lists other exit codes than README.md (- only in README.md, + only in $copy):" >&2
    sed -n '3,$p' "$work/diff" | grep '^[-+]' >&2
    failed=1
  fi
done
missing=$(comm -23 "$work/program" "$work/README.md" | tr '\n' ' ')
if [ -n "$missing" ]; then
  echo "check_exit_codes: the program exits with codes the README does not list: $missing" >&2
  failed=1
fi

[ "$failed" -eq 0 ] || exit 1
echo "check_exit_codes: README.md, vsx128(1) and --help list the same $(wc -l <"$work/README.md") exit codes, and every code of the program"
