#!/usr/bin/env bash
# The layer check passes on the tree and the build as they are and fails,
# naming the fault, on a copy with one layer broken at a time.
#
#   check_layers_test.sh ROOT BUILD
set -euo pipefail
root=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The copy's own check, so that a case can change its table too.
check="$work/tree/tests/tools/check_layers.sh"

# One copy of the tree, and for each case a tree of hard links to it: a
# case edits with sed -i, which writes a new file, so the copy stays whole.
mkdir "$work/pristine"
(cd "$root" && tar -cf - --exclude=./.git --exclude='./build*' --exclude=./fuzz/corpus \
  --exclude=./tests/fixtures .) | tar -xf - -C "$work/pristine"
fresh_copy() {
  rm -rf "$work/tree"
  cp -al "$work/pristine" "$work/tree"
}

# The built libraries, in the same folders.
copy_libraries() {
  rm -rf "$work/build"
  mkdir "$work/build"
  (cd "$build" && find . -type f -name 'libvsx_*.a' -print0 | tar -cf - --null -T -) | tar -xf - -C "$work/build"
}

failed=0
# expect_fault NAME MESSAGE [BUILD]: the check fails on the copy, and on
# BUILD where given, and says MESSAGE.
expect_fault() {
  if bash "$check" "$work/tree" ${3:+"$3"} >"$work/out" 2>&1; then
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
if ! bash "$check" "$work/tree" "$build" >"$work/out" 2>&1; then
  echo "FAIL the unchanged tree and build do not pass:"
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
sed -i 's/^vsx_library(vsx_console console LINKS vsx_base vsx_cp437)/vsx_library(vsx_console console LINKS vsx_base vsx_cp437 vsx_dos)/' \
  "$work/tree/console/CMakeLists.txt"
expect_fault "the console links the DOS layer again" \
  'vsx_console links [vsx_base vsx_cp437 vsx_dos ] in CMake, the table says [vsx_base vsx_cp437 ]'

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

fresh_copy
sed -i 's/^\(vsx_cli  .*\)$/\1 vsx_console/' "$work/tree/tests/tools/check_layers.sh"
sed -i 's/^vsx_library(vsx_cli cli LINKS/vsx_library(vsx_cli cli LINKS vsx_console/' "$work/tree/cli/CMakeLists.txt"
expect_fault "the command line links the console in the table and in CMake" \
  'vsx_cli reaches vsx_console, which nothing in cli may'

fresh_copy
sed -i 's/^\(vsx_crypt_core  .*\)$/\1 vsx_keys/' "$work/tree/tests/tools/check_layers.sh"
sed -i 's/^vsx_library(vsx_crypt_core crypt\/core LINKS/vsx_library(vsx_crypt_core crypt\/core LINKS vsx_keys/' \
  "$work/tree/crypt/CMakeLists.txt"
expect_fault "a core reaches the console through the key screens, in both places" \
  'vsx_crypt_core reaches vsx_console, which nothing in crypt/core may'

# A function declared by hand and called across a layer: an object that
# calls a function of the console, added to the format library's archive.
fresh_copy
copy_libraries
console_library=$(find "$work/build" -name libvsx_console.a -print -quit)
format_library=$(find "$work/build" -name libvsx_crypt_format.a -print -quit)
symbol=$("${NM:-nm}" -g -P --defined-only "$console_library" | awk '$2 == "T" && !found { print $1; found = 1 }')
printf 'void Console() __asm__("%s");\nvoid CallsTheConsole() { Console(); }\n' "$symbol" >"$work/planted.cpp"
"${CXX:-c++}" -c "$work/planted.cpp" -o "$work/planted.cpp.o"
ar rc "$format_library" "$work/planted.cpp.o"
expect_fault "format code calls the console without an include" \
  "vsx_crypt_format uses $(c++filt "$symbol") of vsx_console, which vsx_crypt_format does not link" "$work/build"

exit $failed
