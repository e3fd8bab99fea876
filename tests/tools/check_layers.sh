#!/usr/bin/env bash
# Holds the tree to its layers: the table below says which libraries each
# library and each program links. A file of a library may include the
# headers of its own library and of the libraries that library links; a
# file of a program those of every library below the ones it links, and
# the program's own. Fails, naming the file, on any other include of a
# project header, on a source that belongs to no library or program, on
# any link in a CMakeLists.txt that differs from the table, on links that
# run in a circle, and on a link that breaks one of the rules that never
# bend, listed apart from the table so that one edit cannot change both.
# Given a build folder, it also reads the built libraries and programs:
# each may use only the functions and data that it or what it links
# defines, so that a function declared by hand and called across a layer
# fails too.
#
#   check_layers.sh [ROOT [BUILD]]
set -euo pipefail
root=${1:-.}
build=${2:+$(cd "$2" && pwd)}
cd "$root"

# library            folder         the libraries it links
libraries='
vsx_base             base
vsx_cp437            cp437
vsx_key_bits         keys/bits
vsx_console          console        vsx_base vsx_cp437
vsx_dos              dos            vsx_cp437
vsx_program_state    state          vsx_dos
vsx_crypt_format     crypt/format   vsx_key_bits
vsx_keys_data        keys/data      vsx_dos vsx_key_bits
vsx_keys             keys           vsx_console vsx_cp437 vsx_dos vsx_keys_data vsx_program_state
vsx_crypt_core       crypt/core     vsx_base vsx_crypt_format vsx_dos vsx_key_bits vsx_keys_data
vsx_crypt            crypt          vsx_console vsx_cp437 vsx_crypt_core vsx_crypt_format vsx_dos vsx_key_bits vsx_keys vsx_keys_data vsx_program_state
vsx_help             help           vsx_console vsx_cp437 vsx_program_state
vsx_cli_output       cli/output     vsx_cp437 vsx_dos
vsx_cli_args         cli/args       vsx_base vsx_cli_output vsx_cp437
vsx_cli_book         cli/book       vsx_base vsx_cli_args vsx_cli_output vsx_cp437 vsx_crypt_core vsx_dos vsx_key_bits vsx_keys_data
vsx_cli_files        cli/files      vsx_cli_args vsx_cli_book vsx_cli_output vsx_cp437 vsx_crypt_core vsx_crypt_format vsx_dos vsx_key_bits vsx_keys_data
vsx_cli              cli            vsx_cli_args vsx_cli_book vsx_cli_files vsx_cli_output vsx_cp437 vsx_dos vsx_keys_data
vsx_app              app            vsx_console vsx_cp437 vsx_crypt vsx_crypt_format vsx_dos vsx_help vsx_keys vsx_keys_data vsx_program_state
vsx_program_reset    tests/reset    vsx_console vsx_dos vsx_program_state
vsx_test_support     tests/support  vsx_app vsx_console vsx_dos vsx_key_bits vsx_keys_data vsx_program_reset vsx_program_state
'

# program                its files                       the libraries it links
programs='
vsx128                   app/main.cpp                    vsx_app vsx_cli
vsx_tests                tests/*_test.cpp                vsx_test_support vsx_cli
vsx_scripted             tests/tools/vsx_scripted.cpp    vsx_app vsx_cli vsx_program_reset
vsx_bench                bench/bench_main.cpp,bench/harness.cpp,bench/command_cases.cpp,bench/first_frame_case.cpp,bench/bulk_cases.cpp,bench/pipe_cases.cpp,bench/*.h  vsx_crypt_format vsx_keys_data
vsx_bench_run            bench/bench_run.cpp             vsx_app vsx_program_reset
vsx_encode_bench         bench/encode_bench.cpp          vsx_crypt_format
address_book_fuzz        fuzz/address_book_fuzz.cpp      vsx_keys_data
book_text_fuzz           fuzz/book_text_fuzz.cpp         vsx_cli_book
command_line_fuzz        fuzz/command_line_fuzz.cpp      vsx_cli_args
encrypted_header_fuzz    fuzz/encrypted_header_fuzz.cpp  vsx_crypt_format
file_readers_fuzz        fuzz/file_readers_fuzz.cpp      vsx_crypt_format vsx_dos vsx_keys_data
key_decoder_fuzz         fuzz/key_decoder_fuzz.cpp       vsx_console
personal_data_fuzz       fuzz/personal_data_fuzz.cpp     vsx_keys_data
private_key_file_fuzz    fuzz/private_key_file_fuzz.cpp  vsx_keys_data
'

# Rules that no change to the table may break: the libraries of a folder,
# or of any folder below it, never reach the library named, by any chain
# of links.
#
# folder        library it never reaches   why
never='
crypt/core      vsx_console  a core runs the same for the screens and the command line
crypt/format    vsx_console  the file format is bytes in, bytes out
keys/data       vsx_console  the key files and the book are read and written without a screen
dos             vsx_console  the DOS layer serves the console-free cores
cli             vsx_console  the command line runs without the full-screen console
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

# The folder of a path into $dir, as dirname prints it, without a process
# per path.
folder() {
  case $1 in
    */*) dir=${1%/*} ;;
    *) dir=. ;;
  esac
}

# The project headers the given files include, as "file:line:header" with
# the header after its opening quote or bracket: every quoted include, and
# a bracketed one that names a file of the tree (the caller asks which), so
# that neither form gets past the table.
includes_of() {
  awk '/^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]/ {
    rest = substr($0, match($0, /["<]/))
    end = match(substr(rest, 2), /[">]/)
    if (end) print FILENAME ":" FNR ":" substr(rest, 1, end)
  }' "$@"
}

mapfile -t sources < <(find . \( -path ./.git -o -path './build*' \) -prune -o -type f \( -name '*.cpp' -o -name '*.h' \) -print |
  sed 's#^\./##' | sort)
declare -A source_unit
for file in "${sources[@]}"; do
  folder "$file"
  unit=${unit_of[$file]:-${library_in[$dir]:-}}
  if [ -z "$unit" ]; then
    fail "$file belongs to no library or program in the table"
  else
    source_unit[$file]=$unit
  fi
done
while IFS=: read -r file line header; do
  unit=${source_unit[$file]:-}
  [ -n "$unit" ] || continue
  case $header in
    '"'*) header=${header#\"} ;;
    *)
      header=${header#<}
      [ -f "$header" ] || continue
      ;;
  esac
  folder "$header"
  target=${library_in[$dir]:-}
  if [ -z "$target" ]; then
    [ "${unit_of[$header]:-}" = "$unit" ] && continue
    fail "$file:$line includes \"$header\", which is no library's header"
  elif [[ "${allowed_of[$unit]}" != *" $target "* ]]; then
    fail "$file:$line includes \"$header\" of $target, which $unit does not link"
  fi
done < <(includes_of "${sources[@]}")

# The links the CMakeLists.txt files make, as "target folder-or-- links...",
# comments left out.
cmake_links() {
  find . -name CMakeLists.txt -not -path './build*' -print0 | sort -z | xargs -0 awk '
    { sub(/#.*/, ""); text[FILENAME] = text[FILENAME] " " $0 }
    END {
      for (file in text) {
        t = text[file]
        while (match(t, /(vsx_library|vsx_header_library|vsx_fuzz_target|target_link_libraries)\([^)]*\)/)) {
          call = substr(t, RSTART, RLENGTH - 1)
          t = substr(t, RSTART + RLENGTH)
          kind = substr(call, 1, index(call, "(") - 1)
          n = split(substr(call, index(call, "(") + 1), word)
          if (kind == "vsx_header_library") {
            line = word[1] " " word[2]
          } else if (kind == "vsx_library") {
            line = word[1] " " word[2]
            for (i = 3; i <= n && word[i] != "LINKS"; i++) {}
            for (i++; i <= n; i++) line = line " " word[i]
          } else if (kind == "vsx_fuzz_target") {
            line = word[1] " -"
            for (i = 2; i <= n; i++) line = line " " word[i]
          } else {
            if (substr(word[1], 1, 1) == "$") continue
            line = word[1] " -"
            for (i = 2; i <= n; i++)
              if (word[i] !~ /^(PUBLIC|PRIVATE|INTERFACE)$/) line = line " " word[i]
          }
          print line
        }
      }
    }'
}

# The project's own libraries among the given words, sorted, each followed
# by a space; GoogleTest and the like do not count.
own_sorted() {
  local word
  for word in "$@"; do [[ $word == vsx_* ]] && echo "$word"; done | sort -u | tr '\n' ' '
}

# Whether two lists name the same libraries of the project.
same_libraries() {
  local word
  for word in $1; do [[ $word != vsx_* || " $2 " == *" $word "* ]] || return 1; done
  for word in $2; do [[ $word != vsx_* || " $1 " == *" $word "* ]] || return 1; done
}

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
  # shellcheck disable=SC2086
  same_libraries "${links_of[$name]}" "${linked[$name]}" ||
    fail "$name links [$(own_sorted ${linked[$name]})] in CMake, the table says [$(own_sorted ${links_of[$name]})]"
done

# The rules that never bend, held to the links the table and CMake agree on.
while read -r where library why; do
  [ -n "$where" ] || continue
  for name in "${!folder_of[@]}"; do
    [[ ${folder_of[$name]} == "$where" || ${folder_of[$name]} == "$where"/* ]] || continue
    # shellcheck disable=SC2086
    below=" $(closure ${links_of[$name]}) "
    [[ "$below" == *" $library "* ]] &&
      fail "$name reaches $library, which nothing in $where may: $why"
  done
done <<<"$never"

# With a build folder, what each built library and program leaves to the
# linker must come from itself or from what it links, wherever a library
# or program of the table defines it: a function declared by hand and
# called across a layer would otherwise link, as the programs link every
# layer. Names that none of them defines (the C++ run-time, the system)
# are not asked about.
if [ -n "$build" ]; then
  # Each library and program, then the ones its symbols may come from.
  reach=$(for name in "${!links_of[@]}"; do
    # shellcheck disable=SC2086
    echo "$name $(closure ${links_of[$name]})"
  done)
  for name in "${!folder_of[@]}"; do
    # A library of headers alone builds no archive.
    compgen -G "${folder_of[$name]}/*.cpp" >/dev/null || continue
    [ -n "$(find "$build" -name "lib$name.a" -print -quit)" ] || fail "$build holds no built $name"
  done
  # A library is its archive, a program the objects CMake compiles for it.
  # A library's own objects are passed over: one whose source has gone
  # stays in the build folder, though the archive no longer holds it.
  objects=()
  while read -r object; do
    dir=${object%/*}
    dir=${dir##*/}
    [[ $object == *.o && -n ${folder_of[${dir%.dir}]:-} ]] || objects+=("$object")
  done < <(find "$build" -type f \( -name 'libvsx_*.a' -o -path '*/CMakeFiles/*.dir/*.o' \) | sort)
  while read -r name symbol owners; do
    fail "$name uses $(c++filt "$symbol") of $owners, which $name does not link"
  done < <("${NM:-nm}" -A -P -g "${objects[@]}" 2>/dev/null | awk '
    FNR == NR { reach[$1] = $0; next }
    {
      at = index($0, ": ")
      path = substr($0, 1, at - 1)
      split(substr($0, at + 2), field)
      sub(/\[[^]]*\]$/, "", path)
      n = split(path, part, "/")
      unit = ""
      if (part[n] ~ /^lib.*\.a$/) unit = substr(part[n], 4, length(part[n]) - 5)
      for (i = n - 1; unit == "" && i > 1; i--)
        if (part[i - 1] == "CMakeFiles" && part[i] ~ /\.dir$/) unit = substr(part[i], 1, length(part[i]) - 4)
      if (!(unit in reach)) next
      if (field[2] == "U") uses[unit, field[1]] = 1
      else if (field[2] != "w" && field[2] != "v" && !((unit, field[1]) in defines)) {
        defines[unit, field[1]] = 1
        owners[field[1]] = owners[field[1]] " " unit
      }
    }
    END {
      for (key in uses) {
        split(key, k, SUBSEP)
        if (!(k[2] in owners)) continue
        n = split(reach[k[1]], from)
        for (i = 1; i <= n && !((from[i], k[2]) in defines); i++) {}
        if (i > n) print k[1], k[2], owners[k[2]]
      }
    }' <(echo "$reach") - | sort)
fi

if [ "$failures" -gt 0 ]; then
  echo "check_layers: $failures fault(s)" >&2
  exit 1
fi
if [ -n "$build" ]; then
  echo "check_layers: every include, link and use of a symbol keeps to the table"
else
  echo "check_layers: every include and link keeps to the table"
fi
