#!/usr/bin/env bash
# Shell completion, bash, fish and zsh (each where it is installed; bash
# always):
# - for each command the program's --help lists, the options a completion
#   offers after "-" are exactly those the program's parser takes for it,
#   asked of the built program itself;
# - in bash on a terminal (tmux): a command word, the book's user names
#   after --to and book delete (a name with a blank or a quote stays one
#   word, one that starts with "-" comes after "--"), .VSX
#   files and folders after decrypt and info and no other file, and any
#   file after encrypt; in zsh the same on its own terminal.
#
#   completion_test.sh PATH-TO-vsx128
set -u
program=$(realpath "$1")
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$(dirname "$0")/lib.sh"

T=$(mktemp -d "${TMPDIR:-/tmp}/vsx-completion.XXXXXX")
trap 'e2e_cleanup; rm -rf "$T"' EXIT
failures=0
fail() {
  echo "FAIL $*" >&2
  failures=$((failures + 1))
}

# vsx128 on the PATH, as an installed one is, with a book of two people.
mkdir -p "$T/bin" "$T/home" "$T/data" "$T/work/sub"
ln -s "$program" "$T/bin/vsx128"
export PATH="$T/bin:$PATH" HOME="$T/home" XDG_DATA_HOME="$T/data"
vsx128 book add "Ann Lee" "$(printf '%064d' 0)" >/dev/null || exit 1
vsx128 book add Bob "$(printf '%064d' 1)" >/dev/null || exit 1
# A quote, which the program gives as it is and each shell quotes, and a
# leading dash, which an operand takes only after "--".
vsx128 book add "O'Neil" "$(printf '%064d' 1)" >/dev/null || exit 1
vsx128 book add -- -dash "$(printf '%064d' 1)" >/dev/null || exit 1
touch "$T/work/letter.txt" "$T/work/letter.VSX" "$T/work/memo.vsx"

# --- the options of each command, against the program's parser -------------

help=$(vsx128 --help)
# "book delete", "info", ...: the words of each command line in --help.
forms=$(sed -nE 's/^  vsx128 ([a-z]+)( ([a-z]+))?( .*)?$/\1 \3/p' <<<"$help" |
  sed 's/ *$//' | sort -u)
# Every option word --help shows; -h stands for --help and is not offered.
candidates=$(grep -oE '(^|[ [|(])--?[a-z][a-z0-9-]*' <<<"$help" | grep -oE -- '-.*' |
  grep -vxF -- -h | sort -u)
[ -n "$forms" ] && [ -n "$candidates" ] || {
  echo "FAIL no commands or options in --help" >&2
  exit 1
}

# Whether the parser takes OPTION for FORM: it runs on an empty drive with
# nothing to work on, so that no command gets as far as doing anything.
takes() {
  local form=$1 option=$2 said
  said=$(cd "$T/probe" && HOME=$T/probe XDG_DATA_HOME=$T/probe vsx128 $form "$option" \
    </dev/null 2>&1 >/dev/null)
  if grep -q 'needs a value' <<<"$said"; then
    said=$(cd "$T/probe" && HOME=$T/probe XDG_DATA_HOME=$T/probe vsx128 $form "$option" 1 \
      </dev/null 2>&1 >/dev/null)
  fi
  ! grep -qE "unknown option|takes no such option" <<<"$said"
}
mkdir -p "$T/probe"

bash_offers() {
  (
    cd "$T/work"
    source "$root/completion/vsx128.bash"
    COMP_WORDS=(vsx128 $1 "$2")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    _vsx128
    printf '%s\n' "${COMPREPLY[@]}"
  )
}
fish_offers() {
  (cd "$T/work" && fish --no-config -c "source '$root/completion/vsx128.fish'
    complete -C 'vsx128 $1 $2'") | cut -f1
}

check_options() {
  local shell=$1 form expected offered option
  while read -r form; do
    if takes "$form" --no-such-option; then
      fail "the parser seems to take any option for '$form': the check cannot see a refusal"
      continue
    fi
    expected=$(for option in $candidates $("${shell}_offers" "$form" -); do
      if takes "$form" "$option"; then echo "$option"; fi
    done | sort -u)
    offered=$("${shell}_offers" "$form" - | grep -vxF -- -h | sort -u)
    [ "$offered" = "$expected" ] ||
      fail "$shell, vsx128 $form -: offers [$(echo $offered)], the program takes [$(echo $expected)]"
  done <<<"$forms"
}

check_options bash
# Before "--", a name that starts with "-" is offered after one.
offered=$(bash_offers "book delete" "" | LC_ALL=C sort | tr '\n' '|')
[ "$offered" = "-- -dash|Ann\ Lee|Bob|O\'Neil|" ] ||
  fail "bash, vsx128 book delete: offers $offered"
if command -v fish >/dev/null; then
  check_options fish
else
  cannot_run "completion_test, fish" "fish is not installed" || failures=$((failures + 1))
fi

# The words offered in fish, where it is installed (its own table).
if command -v fish >/dev/null; then
  fish_case() {
    local words=$1 want=$2 got
    got=$(fish_offers "$words" "" | LC_ALL=C sort | tr '\n' '|')
    [ "$got" = "$want" ] || fail "fish, vsx128 $words: offers $got, not $want"
  }
  fish_case "" "book|decrypt|encrypt|info|key|"
  fish_case "encrypt --to" "-dash|Ann Lee|Bob|O'Neil|"
  fish_case "book delete" "--|Ann Lee|Bob|O'Neil|"
  fish_case "book delete --" "-dash|Ann Lee|Bob|O'Neil|"
  fish_case "decrypt" "letter.VSX|memo.vsx|sub/|"
  fish_case "info letter.VSX" "letter.VSX|memo.vsx|sub/|"
fi

# --- bash and zsh on a terminal ---------------------------------------------

# The screen cleared and a prompt waiting on its first row.
prompt_empty() { [ "$(e2e_screen | tr -d ' \n')" = '$' ]; }

# Clears the line and the screen, again until they are clear: a key that
# comes while the shell is still completing may be taken by the completion.
fresh_prompt() {
  local shell=$1 deadline=$((SECONDS + E2E_TIMEOUT))
  until prompt_empty; do
    [ "$SECONDS" -lt "$deadline" ] || e2e_fail "$shell: no empty prompt"
    e2e_keys C-e C-u C-l
    sleep 0.2
  done
}

# Types TEXT at an empty prompt and waits for it to show.
type_line() {
  local text=$1 shell=$2
  fresh_prompt "$shell"
  e2e_type "$text"
  # The pane shows no blanks at the end of a line.
  e2e_until "$shell: '$text' did not show" e2e_shows 1 1 "\$ ${text%"${text##*[! ]}"}"
}

# Types WORDS and Tab at an empty prompt and waits for the line to read
# "$ WANT" (Ctrl+C then clears it).
complete_line() {
  local words=$1 want=$2 shell=$3
  type_line "$words" "$shell"
  e2e_keys Tab
  local deadline=$((SECONDS + 5)) line
  while :; do
    line=$(e2e_row 1)
    [ "${line%"${line##*[! ]}"}" = "\$ ${want% }" ] && return 0
    [ "$SECONDS" -lt "$deadline" ] || break
    sleep 0.05
  done
  fail "$shell, '$words' + Tab: the line reads '$line', not '\$ $want'"
}

# Types WORDS and two Tabs and waits for every name of WANT (blank-separated)
# and none of SHUNNED to be listed below the prompt.
complete_list() {
  local words=$1 want=$2 shunned=$3 shell=$4 keys=${5:-Tab Tab}
  type_line "$words" "$shell"
  e2e_keys $keys
  local deadline=$((SECONDS + 5)) listed name missing
  while :; do
    listed=" $(e2e_screen | sed 1d | tr -s ' \n' '  ') "
    missing=""
    for name in $want; do [[ $listed == *" $name "* ]] || missing+=" $name"; done
    [ -z "$missing" ] && break
    [ "$SECONDS" -lt "$deadline" ] || break
    sleep 0.05
  done
  [ -z "$missing" ] || fail "$shell, '$words' + Tab: lacks$missing in the list:$listed"
  for name in $shunned; do
    [[ $listed != *" $name "* ]] || fail "$shell, '$words' + Tab: lists $name"
  done
}

terminal_cases() {
  local shell=$1
  complete_line "vsx128 enc" "vsx128 encrypt " "$shell"
  complete_line "vsx128 encrypt --to An" 'vsx128 encrypt --to Ann\ Lee ' "$shell"
  complete_line "vsx128 book delete B" "vsx128 book delete Bob " "$shell"
  complete_line "vsx128 encrypt -r O" "vsx128 encrypt -r O\\'Neil " "$shell"
  complete_line "vsx128 book delete -- -d" "vsx128 book delete -- -dash " "$shell"
  complete_line "vsx128 book del" "vsx128 book delete " "$shell"
  complete_line "vsx128 decrypt le" "vsx128 decrypt letter.VSX " "$shell"
  complete_line "vsx128 info me" "vsx128 info memo.vsx " "$shell"
  complete_line "vsx128 encrypt --to Bob letter.t" "vsx128 encrypt --to Bob letter.txt " "$shell"
  complete_line "vsx128 decrypt --k" "vsx128 decrypt --keep " "$shell"
}

e2e_start -c "$T/work" env PATH="$PATH" HOME="$T/home" XDG_DATA_HOME="$T/data" \
  bash --norc --noprofile -i
e2e_until "bash: no prompt" prompt_empty
e2e_type "source '$root/completion/vsx128.bash'"
e2e_keys Enter
terminal_cases bash
complete_list "vsx128 decrypt " "letter.VSX memo.vsx sub/" "letter.txt" bash
complete_list "vsx128 book delete " "Ann\\ Lee Bob" "" bash
e2e_cleanup

if command -v zsh >/dev/null; then
  E2E_DIR=""
  E2E_SOCKET="vsx-e2e-zsh-$$"
  mkdir -p "$T/zsh"
  cat >"$T/zsh/.zshrc" <<EOF
PS1='$ '
fpath=("$root/completion" \$fpath)
autoload -Uz compinit && compinit -u -d "$T/zsh/compdump"
EOF
  e2e_start -c "$T/work" env PATH="$PATH" HOME="$T/home" XDG_DATA_HOME="$T/data" \
    ZDOTDIR="$T/zsh" zsh -i
  e2e_until "zsh: no prompt" prompt_empty
  terminal_cases zsh
  complete_list "vsx128 decrypt " "letter.VSX memo.vsx sub/" "letter.txt" zsh Tab
  # The options zsh lists after "-", against the parser as above.
  zsh_options() {
    e2e_screen | grep -oE -- '(^| )--?[a-z][a-z0-9-]*' | tr -d ' ' | grep -vxF -- -h | sort -u
  }
  while read -r form; do
    expected=$(for option in $candidates; do
      if takes "$form" "$option"; then echo "$option"; fi
    done | sort -u)
    # The first Tab puts in what the options share or lists them; either
    # changes the screen. The second, sent only then (it would otherwise
    # come as typeahead to the first), lists them.
    type_line "vsx128 $form -" zsh
    typed=$(e2e_screen)
    e2e_keys Tab
    e2e_until "zsh, vsx128 $form - + Tab: the screen did not change" \
      eval '[ "$(e2e_screen)" != "$typed" ]'
    e2e_keys Tab
    deadline=$((SECONDS + E2E_TIMEOUT))
    until offered=$(zsh_options) && [ "$offered" = "$expected" ]; do
      [ "$SECONDS" -lt "$deadline" ] || break
      sleep 0.05
    done
    [ "$offered" = "$expected" ] ||
      fail "zsh, vsx128 $form -: offers [$(echo $offered)], the program takes [$(echo $expected)]"
  done <<<"$forms"
else
  cannot_run "completion_test, zsh" "zsh is not installed" || failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] || exit 1
echo "completion: passed"
