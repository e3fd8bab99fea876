#!/usr/bin/env bash
# Installs what needs.txt lists and this machine lacks: for make run the
# lines marked "run", for make test those and the lines marked "test", for
# CI every line. A package that dpkg has installed
# already is left alone even when its command is not on this PATH: the tests
# that need it then skip. Prints nothing when nothing is missing. As root
# with apt it installs, saying in one line what; otherwise it prints the
# apt-get line to run and fails, before anything is built.
#
# Usage: install_needs.sh run|test|ci
set -euo pipefail
case $#:${1:-} in
1:run | 1:test | 1:ci) who=$1 ;;
*)
  echo "usage: $0 run|test|ci" >&2
  exit 2
  ;;
esac

present() {
  case $1 in
  */*) compgen -G "$1" >/dev/null ;;
  *) command -v "$1" >/dev/null ;;
  esac
}
dpkg_has() {
  [ "$(dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null)" = installed ]
}

packages=()
tools=()
while read -r package found needed_by; do
  case $package in '' | '#'*) continue ;; esac
  case $who:$needed_by in ci:* | test:test | *:run) ;; *) continue ;; esac
  present "$found" && continue
  dpkg_has "$package" && continue
  [[ " ${packages[*]} " == *" $package "* ]] || packages+=("$package")
  tools+=("${found##*/}")
done <"$(dirname "$0")/needs.txt"
[ ${#packages[@]} -gt 0 ] || exit 0

# What is missing is named with what it is for.
case $who in
run) purpose="the build" ;;
*) purpose="the build and the tests" ;;
esac
if [ "$(id -u)" -ne 0 ] || ! command -v apt-get >/dev/null; then
  echo "Missing for $purpose: ${tools[*]}. Install them as root with" >&2
  echo "  apt-get install ${packages[*]}" >&2
  [ "$who" != test ] || echo "(or run make test SETUP=no, where the tests that need them skip)" >&2
  exit 1
fi

echo "Installing for $purpose: ${packages[*]}"
export DEBIAN_FRONTEND=noninteractive
log=$(mktemp "${TMPDIR:-/tmp}/vsx-apt.XXXXXX")
trap 'rm -f "$log"' EXIT
known() {
  local package
  for package in "$@"; do
    apt-cache policy "$package" 2>/dev/null | grep -q 'Candidate: [^(]' || return 1
  done
}
install() { apt-get install -y -q "${packages[@]}" >>"$log" 2>&1; }
# The package lists are fetched first when they lack a package, and again
# when an install fails on lists grown stale.
updated=no
update() { updated=yes && apt-get update -q >>"$log" 2>&1; }
if ! known "${packages[@]}"; then update || true; fi
if ! install && ! { [ "$updated" = no ] && update && install; }; then
  cat "$log" >&2
  echo "apt-get install ${packages[*]} failed" >&2
  exit 1
fi
