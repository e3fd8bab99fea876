#!/usr/bin/env bash
# The manual page renders at 80 columns without a warning from man or groff,
# and keeps the sections the README points to.
#
#   check_man_page.sh PAGE
set -u
[ $# -eq 1 ] || { echo "usage: $0 PAGE" >&2; exit 2; }
page=$1
if ! command -v man >/dev/null || ! command -v col >/dev/null; then
  source "$(dirname "$0")/cannot_run.sh"
  cannot_run check_man_page "man or col is not installed"
  exit $?
fi
warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
if [ -n "$warnings" ]; then
  echo "check_man_page: $warnings" >&2
  exit 1
fi
text=$(MANWIDTH=80 man -l "$page" 2>/dev/null | col -b)
for section in SYNOPSIS DESCRIPTION "MENUS AND KEYS" COMMANDS "HOW STRONG IS IT?" FILES \
  ENVIRONMENT "EXIT STATUS" EXAMPLES; do
  grep -qxF "$section" <<<"$text" || { echo "check_man_page: no section $section" >&2; exit 1; }
done
echo "check_man_page: $page renders cleanly"
