#!/usr/bin/env bash
# The layer check passes on the tree as it is and fails, naming the fault,
# on a copy with one layer broken at a time.
#
#   check_layers_test.sh ROOT
set -euo pipefail
root=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The copy's own check, so that a case can change its table too.
check="$work/tree/tests/tools/check_layers.sh"

fresh_copy() {
  rm -rf "$work/tree"
  mkdir "$work/tree"
  (cd "$root" && tar -cf - --exclude=./.git --exclude='./build*' --exclude=./fuzz/corpus \
    --exclude=./tests/fixtures .) | tar -xf - -C "$work/tree"
}

failed=0
# expect_fault NAME MESSAGE: the check fails on the copy and says MESSAGE.
expect_fault() {
  if bash "$check" "$work/tree" >"$work/out" 2>&1; then
    echo "FAIL $1: the check passed"
    failed=1
  elif ! grep -qF -- "$2" "$work/out"; then
    echo "FAIL $1: expected \"$2\" in:"
    cat "$work/out"
    failed=1
  else
    echo "ok   $1"
  fi
}

fresh_copy
if ! bash "$check" "$work/tree" >"$work/out" 2>&1; then
  echo "FAIL the unchanged tree does not pass:"
  cat "$work/out"
  exit 1
fi

fresh_copy
sed -i '1a #include "console/console.h"' "$work/tree/crypt/format/body_transform.cpp"
expect_fault "format code includes the console" \
  'crypt/format/body_transform.cpp:2 includes "console/console.h" of vsx_console, which vsx_crypt_format does not link'

fresh_copy
sed -i '1a #include <console/console.h>' "$work/tree/crypt/format/body_transform.cpp"
expect_fault "format code includes the console in brackets" \
  'crypt/format/body_transform.cpp:2 includes "console/console.h" of vsx_console, which vsx_crypt_format does not link'

fresh_copy
sed -i '1a #include "keys/record_picker.h"' "$work/tree/keys/data/address_book_file.cpp"
expect_fault "key files include the picker above them" \
  'keys/data/address_book_file.cpp:2 includes "keys/record_picker.h" of vsx_keys, which vsx_keys_data does not link'

fresh_copy
sed -i '1a #include "tests/support/program_test.h"' "$work/tree/dos/dos_path.cpp"
expect_fault "the DOS layer includes test support" \
  'dos/dos_path.cpp:2 includes "tests/support/program_test.h" of vsx_test_support, which vsx_dos does not link'

fresh_copy
sed -i '1a #include "bench/harness.h"' "$work/tree/fuzz/encrypted_header_fuzz.cpp"
expect_fault "a fuzz target includes another program's header" \
  'fuzz/encrypted_header_fuzz.cpp:2 includes "bench/harness.h", which is no library'"'"'s header'

fresh_copy
sed -i 's/^vsx_fuzz_target(encrypted_header_fuzz vsx_crypt_format)/vsx_fuzz_target(encrypted_header_fuzz vsx_app)/' \
  "$work/tree/fuzz/CMakeLists.txt"
expect_fault "a fuzz target links the whole program" \
  'encrypted_header_fuzz links [vsx_app ] in CMake, the table says [vsx_crypt_format ]'

fresh_copy
sed -i 's/^vsx_library(vsx_console console LINKS vsx_cp437)/vsx_library(vsx_console console LINKS vsx_cp437 vsx_dos)/' \
  "$work/tree/console/CMakeLists.txt"
expect_fault "the console links the DOS layer again" \
  'vsx_console links [vsx_cp437 vsx_dos ] in CMake, the table says [vsx_cp437 ]'

fresh_copy
sed -i 's/^vsx_cp437            cp437$/vsx_cp437            cp437          vsx_dos/' "$work/tree/tests/tools/check_layers.sh"
sed -i 's/^vsx_library(vsx_cp437 cp437)/vsx_library(vsx_cp437 cp437 LINKS vsx_dos)/' "$work/tree/cp437/CMakeLists.txt"
expect_fault "two libraries link each other" \
  'vsx_cp437 links itself through the libraries it links'

fresh_copy
mkdir "$work/tree/keys/extra"
echo 'int Extra() { return 0; }' >"$work/tree/keys/extra/extra.cpp"
expect_fault "a source no library builds" \
  'keys/extra/extra.cpp belongs to no library or program in the table'

fresh_copy
mkdir "$work/tree/extra"
echo 'int Extra();' >"$work/tree/extra/extra.h"
expect_fault "a folder the table does not know" \
  'extra/extra.h belongs to no library or program in the table'

exit $failed
