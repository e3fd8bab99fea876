#!/usr/bin/env bash
# install_needs.sh as a user who cannot install, on a list of needs of each
# class that no machine has: each class names the packages of its own lines
# and of the classes below it (run, then test, then ci) in the one apt-get
# line, and fails before anything is built; with nothing missing it prints
# nothing and succeeds.
#
# Usage: install_needs_test.sh
set -u
here=$(cd "$(dirname "$0")" && pwd)
T=$(mktemp -d "${TMPDIR:-/tmp}/vsx-needs.XXXXXX")
trap 'rm -rf "$T"' EXIT
FAILED=0
fail() {
  echo "FAIL $*"
  FAILED=$((FAILED + 1))
}

# A copy of the script beside a list of its own, run with a PATH of only
# bash and dirname, and an id that says a user who is not root: no apt-get,
# no dpkg.
mkdir -p "$T/tools" "$T/bin"
cp "$here/install_needs.sh" "$T/tools/"
ln -s "$(command -v bash)" "$T/bin/bash"
ln -s "$(command -v dirname)" "$T/bin/dirname"
printf '#!%s\necho 1000\n' "$(command -v bash)" >"$T/bin/id"
chmod +x "$T/bin/id"
needs() { printf '%s\n' '# package found-by for' "$@" >"$T/tools/needs.txt"; }
run() { PATH=$T/bin bash "$T/tools/install_needs.sh" "$1" >"$T/out" 2>"$T/err"; }

needs 'vsx-run-pkg   vsx-no-run-tool   run' \
  'vsx-test-pkg  /no/such/test/file test' \
  'vsx-ci-pkg    vsx-no-ci-tool    ci'
# class | the apt-get line | the line on SETUP=no (1: there, 0: not)
while IFS='|' read -r class line hint; do
  run "$class"
  code=$?
  if [ "$code" -ne 1 ]; then
    fail "$class: exit $code, wanted 1: $(cat "$T/err")"
  elif ! grep -qxF "  apt-get install $line" "$T/err"; then
    fail "$class: no line '  apt-get install $line' in: $(cat "$T/err")"
  elif [ "$(grep -c 'SETUP=no' "$T/err")" != "$hint" ]; then
    fail "$class: the SETUP=no line shows $(grep -c 'SETUP=no' "$T/err") times, wanted $hint"
  elif [ -s "$T/out" ]; then
    fail "$class: printed on standard output: $(cat "$T/out")"
  else
    echo "PASS $class: apt-get install $line"
  fi
done <<'EOF'
run|vsx-run-pkg|0
test|vsx-run-pkg vsx-test-pkg|1
ci|vsx-run-pkg vsx-test-pkg vsx-ci-pkg|0
EOF

needs 'vsx-run-pkg bash run' 'vsx-test-pkg /bin/sh* test'
for class in run test ci; do
  if ! run "$class" || [ -s "$T/out" ] || [ -s "$T/err" ]; then
    fail "$class with nothing missing: $(cat "$T/out" "$T/err")"
  fi
done

run build
[ $? = 2 ] || fail "an unknown class was taken"

[ "$FAILED" = 0 ] || exit 1
echo "install_needs: each class names its own packages and those it builds on"
