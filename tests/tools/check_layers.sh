#!/usr/bin/env bash
# Holds the tree to its layers: the table below says which libraries each
# library and each program links. A file of a library may include the
# headers of its own library and of the libraries that library links; a
# file of a program those of every library below the ones it links, and
# the program's own. Fails, naming the file, on any other include of a
# project header, on a source that belongs to no library or program, on
# any link in a CMakeLists.txt that differs from the table, and on links
# that run in a circle.
#
#   check_layers.sh [ROOT]
set -euo pipefail
root=${1:-.}
cd "$root"

# library            folder         the libraries it links
libraries='
vsx_cp437            cp437
vsx_key_bits         keys/bits
vsx_console          console        vsx_cp437
vsx_dos              dos            vsx_cp437
vsx_program_state    state
vsx_crypt_format     crypt/format   vsx_key_bits
vsx_keys_data        keys/data      vsx_dos vsx_key_bits
vsx_keys             keys           vsx_console vsx_cp437 vsx_dos vsx_keys_data vsx_program_state
vsx_crypt_core       crypt/core     vsx_crypt_format vsx_dos vsx_key_bits vsx_keys_data
vsx_crypt            crypt          vsx_console vsx_cp437 vsx_crypt_core vsx_crypt_format vsx_dos vsx_key_bits vsx_keys vsx_keys_data vsx_program_state
vsx_help             help           vsx_console vsx_cp437 vsx_program_state
vsx_cli              app/cli        vsx_cp437 vsx_crypt_core vsx_crypt_format vsx_dos vsx_key_bits vsx_keys_data
vsx_app              app            vsx_console vsx_cp437 vsx_crypt vsx_crypt_format vsx_dos vsx_help vsx_keys vsx_keys_data vsx_program_state
vsx_program_reset    tests/reset    vsx_dos vsx_program_state
vsx_test_support     tests/support  vsx_app vsx_console vsx_dos vsx_key_bits vsx_keys_data vsx_program_reset vsx_program_state
'

# program                its files                       the libraries it links
programs='
vsx128                   app/main.cpp                    vsx_app vsx_cli
vsx_tests                tests/*_test.cpp                vsx_test_support vsx_cli
vsx_scripted             tests/tools/vsx_scripted.cpp    vsx_app vsx_cli vsx_program_reset
vsx_bench                bench/bench_main.cpp,bench/harness.cpp,bench/command_cases.cpp,bench/first_frame_case.cpp,bench/bulk_cases.cpp,bench/*.h  vsx_crypt_format vsx_keys_data
vsx_bench_run            bench/bench_run.cpp             vsx_app vsx_program_reset
vsx_encode_bench         bench/encode_bench.cpp          vsx_crypt_format
address_book_fuzz        fuzz/address_book_fuzz.cpp      vsx_keys_data
encrypted_header_fuzz    fuzz/encrypted_header_fuzz.cpp  vsx_crypt_format
file_readers_fuzz        fuzz/file_readers_fuzz.cpp      vsx_crypt_format vsx_dos vsx_keys_data
key_decoder_fuzz         fuzz/key_decoder_fuzz.cpp       vsx_console
personal_data_fuzz       fuzz/personal_data_fuzz.cpp     vsx_keys_data
private_key_file_fuzz    fuzz/private_key_file_fuzz.cpp  vsx_keys_data
'

declare -A folder_of library_in links_of files_of
while read -r name folder links; do
  [ -n "$name" ] || continue
  folder_of[$name]=$folder
  library_in[$folder]=$name
  links_of[$name]=$links
done <<<"$libraries"
while read -r name files links; do
  [ -n "$name" ] || continue
  files_of[$name]=$files
  links_of[$name]=$links
done <<<"$programs"

failures=0
fail() {
  echo "check_layers: $*" >&2
  failures=$((failures + 1))
}

# Every library below the given ones, those included.
closure() {
  local -A seen=()
  local todo=("$@") name
  while [ ${#todo[@]} -gt 0 ]; do
    name=${todo[0]}
    todo=("${todo[@]:1}")
    [ -n "${seen[$name]:-}" ] && continue
    seen[$name]=1
    # shellcheck disable=SC2206
    todo+=(${links_of[$name]:-})
  done
  echo "${!seen[@]}"
}

# The files of a program, one a line.
program_files() {
  local pattern
  for pattern in ${files_of[$1]//,/ }; do
    for f in $pattern; do [ -f "$f" ] && echo "$f"; done
  done
}

# Which library or program a source file belongs to, with what it may use.
declare -A unit_of allowed_of
for program in "${!files_of[@]}"; do
  while read -r f; do
    [ -n "$f" ] && unit_of[$f]=$program
  done < <(program_files "$program")
  # shellcheck disable=SC2046
  allowed_of[$program]=" $(closure ${links_of[$program]}) "
done
for library in "${!folder_of[@]}"; do
  allowed_of[$library]=" $library ${links_of[$library]} "
  # Links run one way: nothing a library links may link it back.
  # shellcheck disable=SC2086
  below=" $(closure ${links_of[$library]}) "
  [[ "$below" == *" $library "* ]] && fail "$library links itself through the libraries it links"
done

# The project headers a file includes, as "line:header": every quoted
# include, and a bracketed one that names a file of the tree, so that
# neither form gets past the table.
project_includes() {
  local line header
  grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' "$1" |
    sed 's/^\([0-9]*\):[^"<]*\(["<]\)\([^">]*\)[">].*/\1:\2\3/' |
    while IFS=: read -r line header; do
      case $header in
        '"'*) echo "$line:${header#\"}" ;;
        '<'*) [ -f "${header#<}" ] && echo "$line:${header#<}" ;;
      esac
    done || true
}

while read -r file; do
  unit=${unit_of[$file]:-${library_in[$(dirname "$file")]:-}}
  if [ -z "$unit" ]; then
    fail "$file belongs to no library or program in the table"
    continue
  fi
  while IFS=: read -r line header; do
    target=${library_in[$(dirname "$header")]:-}
    if [ -z "$target" ]; then
      [ "${unit_of[$header]:-}" = "$unit" ] && continue
      fail "$file:$line includes \"$header\", which is no library's header"
    elif [[ "${allowed_of[$unit]}" != *" $target "* ]]; then
      fail "$file:$line includes \"$header\" of $target, which $unit does not link"
    fi
  done < <(project_includes "$file")
done < <(find . \( -path ./.git -o -path './build*' \) -prune -o -type f \( -name '*.cpp' -o -name '*.h' \) -print |
  sed 's#^\./##' | sort)

# The links the CMakeLists.txt files make, as "target folder-or-- links...".
cmake_links() {
  local f text
  for f in $(find . -name CMakeLists.txt -not -path './build*' | sort); do
    text=$(sed 's/#.*//' "$f" | tr '\n' ' ')
    grep -o 'vsx_library([^)]*)' <<<"$text" | sed 's/vsx_library(\([^)]*\))/\1/' |
      while read -r name folder rest; do
        echo "$name $folder $(grep -o 'LINKS.*' <<<"$rest" | sed 's/^LINKS//' || true)"
      done || true
    grep -o 'vsx_fuzz_target([^)]*)' <<<"$text" | sed 's/vsx_fuzz_target(\([^)]*\))/\1/' |
      while read -r name links; do echo "$name - $links"; done || true
    grep -o 'target_link_libraries([^)]*)' <<<"$text" |
      sed 's/target_link_libraries(\([^)]*\))/\1/; s/\b\(PUBLIC\|PRIVATE\|INTERFACE\)\b//g' |
      while read -r name links; do
        [[ "$name" == \$* ]] || echo "$name - $links"
      done || true
  done
}

# Only the project's own libraries count; GoogleTest and the like do not.
own_sorted() { tr ' ' '\n' | { grep '^vsx_' || true; } | sort -u | tr '\n' ' '; }

declare -A linked
while read -r name folder links; do
  [ -n "$name" ] || continue
  if [ -z "${links_of[$name]+set}" ]; then
    fail "CMake makes $name, which is not in the table"
    continue
  fi
  if [ "$folder" != - ] && [ "$folder" != "${folder_of[$name]:-}" ]; then
    fail "CMake builds $name from $folder, the table from ${folder_of[$name]:-no folder}"
  fi
  linked[$name]="${linked[$name]:-} $links"
done < <(cmake_links)
for name in "${!links_of[@]}"; do
  if [ -z "${linked[$name]+set}" ]; then
    fail "the table lists $name, which no CMakeLists.txt makes"
    continue
  fi
  want=$(own_sorted <<<"${links_of[$name]}")
  have=$(own_sorted <<<"${linked[$name]}")
  [ "$want" = "$have" ] || fail "$name links [$have] in CMake, the table says [$want]"
done

if [ "$failures" -gt 0 ]; then
  echo "check_layers: $failures fault(s)" >&2
  exit 1
fi
echo "check_layers: every include and link keeps to the table"
