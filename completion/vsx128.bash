# Completion of vsx128's command line in bash: the commands, the options of
# each, the user names of the address book after --to, -r and book delete, and
# .VSX files after decrypt and info. It needs nothing but bash itself.

# The options of one command (its words joined by a blank). Held to the
# program's own table by tests/e2e/completion_test.sh.
_vsx128_options() {
  case $1 in
    key) echo "--help" ;;
    "key new" | "key restore") echo "--yes --help" ;;
    book) echo "--json --names --help" ;;
    "book add") echo "--same-name --help" ;;
    "book delete") echo "--slot --help" ;;
    "book export") echo "--json --help" ;;
    "book import") echo "--same-name --help" ;;
    "book check") echo "--help" ;;
    info) echo "--json --help" ;;
    encrypt) echo "--to --recipient -r --slot -o --output --name --force --quiet -q --files0-from --keep-extension --help" ;;
    decrypt) echo "--keep --force -o --output --quiet -q --files0-from --help" ;;
    *) echo "--help -h --version" ;;
  esac
}

# The words that may follow a command to name one of its forms.
_vsx128_subwords() {
  case $1 in
    key) echo "new restore" ;;
    book) echo "add delete check export import" ;;
  esac
}

# The options that take the next word as their value.
_vsx128_takes_value() {
  case $1 in --to | --recipient | -r | --slot | -o | --output | --name | --files0-from) return 0 ;; esac
  return 1
}

# The word being completed as the shell will read it: without the
# backslashes and the opening quote typed in it.
_vsx128_unquoted() {
  local word=$1
  case $word in
    \"* | \'*) word=${word:1} ;;
  esac
  printf '%s' "${word//\\/}"
}

# Each user name of the book that starts with the typed text (the program
# gives them as they are), quoted for bash so that a name with blanks or a
# quote stays one word. As an operand (a second argument) before "--", a name
# that starts with "-" comes after "--", or it would be read as an option.
_vsx128_names() {
  local typed name dash=""
  typed=$(_vsx128_unquoted "$1")
  [ -n "${2:-}" ] && dash="-- "
  while IFS= read -r name; do
    [[ $name == "$typed"* ]] || continue
    if [[ $name == -* ]]; then
      COMPREPLY+=("$dash$(printf '%q' "$name")")
    else
      COMPREPLY+=("$(printf '%q' "$name")")
    fi
  done < <(command vsx128 book --names 2>/dev/null)
}

# Files and folders; with a pattern, only the files that match it.
_vsx128_files() {
  local typed=$1 pattern=$2 line
  compopt -o filenames 2>/dev/null
  while IFS= read -r line; do COMPREPLY+=("$line"); done < <(
    if [ -n "$pattern" ]; then
      compgen -d -- "$typed"
      compgen -f -X "!$pattern" -- "$typed"
    else
      compgen -f -- "$typed"
    fi
  )
}

_vsx128() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  local command="" form="" operands=0 ended="" i word
  COMPREPLY=()
  for ((i = 1; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    if [ -z "$ended" ] && [ "$word" = -- ]; then
      ended=yes
    elif [ -z "$ended" ] && [[ $word == -?* ]]; then
      if _vsx128_takes_value "$word"; then ((i++)); fi
    elif [ -z "$command" ]; then
      command=$word
      form=$word
    elif [ "$form" = "$command" ] && [ "$operands" -eq 0 ] &&
      [[ " $(_vsx128_subwords "$command") " == *" $word "* ]]; then
      form="$command $word"
    else
      ((operands++))
    fi
  done

  if [ -z "$ended" ]; then
    case $prev in
      --to | --recipient | -r) _vsx128_names "$cur"; return ;;
      --slot | --name) return ;;
      -o | --output | --files0-from) _vsx128_files "$cur"; return ;;
    esac
    if [[ $cur == -* ]]; then
      local options
      options=$(_vsx128_options "$form")
      while IFS= read -r word; do COMPREPLY+=("$word"); done < <(compgen -W "$options" -- "$cur")
      return
    fi
  fi

  case $form in
    "") # A command; where none starts so, a file for the full-screen
      # program to start with (a file named like a command is ./NAME).
      COMPREPLY=($(compgen -W "key book info encrypt decrypt" -- "$cur"))
      [ ${#COMPREPLY[@]} -gt 0 ] || _vsx128_files "$cur"
      ;;
    key | book)
      [ "$operands" -eq 0 ] && COMPREPLY=($(compgen -W "$(_vsx128_subwords "$form")" -- "$cur"))
      ;;
    "book delete")
      if [ "$operands" -eq 0 ]; then
        if [ -z "$ended" ]; then _vsx128_names "$cur" operand; else _vsx128_names "$cur"; fi
      fi
      ;;
    "book import") [ "$operands" -eq 0 ] && _vsx128_files "$cur" ;;
    info | decrypt) _vsx128_files "$cur" '*.[Vv][Ss][Xx]' ;;
    encrypt) _vsx128_files "$cur" ;;
  esac
}
complete -F _vsx128 vsx128
