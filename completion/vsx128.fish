# Completion of vsx128's command line in fish: the commands, the options of
# each, the user names of the address book after --to, -r and book delete, and
# .VSX files after decrypt and info. The options are held to the program's
# own table by tests/e2e/completion_test.sh.

# The words of the command line before the one being completed, from the
# command on: "book delete", "encrypt", or nothing before a command.
function __vsx128_form
    set -l words (commandline -opc)
    set -e words[1]
    set -l command
    set -l skip 0
    for word in $words
        if test $skip -eq 1
            set skip 0
        else if contains -- $word --to --recipient -r --slot -o --output --name --files0-from
            set skip 1
        else if string match -q -- '-*' $word
        else if test -z "$command"
            set command $word
        else if test "$command" = key; and contains -- $word new restore
            echo "key $word"
            return
        else if test "$command" = book; and contains -- $word add delete check export import
            echo "book $word"
            return
        else
            break
        end
    end
    echo $command
end

function __vsx128_form_is
    contains -- (__vsx128_form) $argv
end

# Nothing typed after the form's words yet, other than options.
function __vsx128_first_operand
    set -l words (commandline -opc)
    set -l form (string split ' ' -- (__vsx128_form))
    set -l operands 0
    set -l skip 0
    for word in $words[2..-1]
        if test $skip -eq 1
            set skip 0
        else if contains -- $word --to --recipient -r --slot -o --output --name --files0-from
            set skip 1
        else if not string match -q -- '-*' $word
            set operands (math $operands + 1)
        end
    end
    test $operands -le (count $form)
end

# The user names of the book, as the program gives them (fish quotes them
# for the line).
function __vsx128_names
    command -q vsx128; and command vsx128 book --names 2>/dev/null
end

# The names to offer as book delete's operand: one that starts with "-"
# only after "--", which is offered in its place before it, or it would be
# read as an option.
function __vsx128_operand_names
    set -l names (__vsx128_names)
    if contains -- -- (commandline -opc)
        printf '%s\n' $names
        return
    end
    string match -v -- '-*' $names
    if string match -q -- '-*' $names
        printf '%s\tbefore a user name that starts with -\n' --
    end
end

function __vsx128_vsx_files
    set -l typed (commandline -ct)
    for path in $typed*
        if test -d $path
            echo $path/
        else if string match -qi -- '*.vsx' $path
            echo $path
        end
    end
end

complete -c vsx128 -f
complete -c vsx128 -n '__vsx128_form_is ""' -a 'key book info encrypt decrypt' -d command
complete -c vsx128 -n '__vsx128_form_is ""' -l help -s h -d 'print the usage'
complete -c vsx128 -n '__vsx128_form_is ""' -l version -d 'print the version'
complete -c vsx128 -n 'not __vsx128_form_is ""' -l help -d 'list the commands'

complete -c vsx128 -n '__vsx128_form_is key; and __vsx128_first_operand' -a new -d 'make a new key pair'
complete -c vsx128 -n '__vsx128_form_is key; and __vsx128_first_operand' -a restore -d 'put back a printed key pair'
complete -c vsx128 -n '__vsx128_form_is "key new" "key restore"' -l yes -d 'replace a key pair that is there'

complete -c vsx128 -n '__vsx128_form_is book; and __vsx128_first_operand' -a 'add delete check export import'
complete -c vsx128 -n '__vsx128_form_is book' -l json -d 'the book as JSON'
complete -c vsx128 -n '__vsx128_form_is book' -l names -d 'each user name once'
complete -c vsx128 -n '__vsx128_form_is "book add"' -l same-name -d 'add a user name already there'
complete -c vsx128 -n '__vsx128_form_is "book delete"; and __vsx128_first_operand' -a '(__vsx128_operand_names)'
complete -c vsx128 -n '__vsx128_form_is "book delete"' -l slot -x -d 'the slot of the record'
complete -c vsx128 -n '__vsx128_form_is "book export"' -l json -d 'the book as JSON'
complete -c vsx128 -n '__vsx128_form_is "book import"' -l same-name -d 'add a user name already there'
complete -c vsx128 -n '__vsx128_form_is "book import"; and __vsx128_first_operand' -F

complete -c vsx128 -n '__vsx128_form_is info' -l json -d 'as JSON'
complete -c vsx128 -n '__vsx128_form_is info decrypt' -a '(__vsx128_vsx_files)'

complete -c vsx128 -n '__vsx128_form_is encrypt' -F
complete -c vsx128 -n '__vsx128_form_is encrypt' -l to -x -a '(__vsx128_names)' -d 'the recipient'
complete -c vsx128 -n '__vsx128_form_is encrypt' -l slot -x -d 'the slot of the record'
complete -c vsx128 -n '__vsx128_form_is encrypt' -o r -x -a '(__vsx128_names)' -d 'the recipient'
complete -c vsx128 -n '__vsx128_form_is encrypt' -l recipient -x -a '(__vsx128_names)' -d 'the recipient'
complete -c vsx128 -n '__vsx128_form_is encrypt' -l name -x -d 'the name whose extension is stored'
complete -c vsx128 -n '__vsx128_form_is encrypt' -l force -d 'replace the -o file'
complete -c vsx128 -n '__vsx128_form_is encrypt' -l keep-extension -d 'name each .VSX for the whole file name'
complete -c vsx128 -n '__vsx128_form_is encrypt decrypt' -o o -r -F -d 'the output file, - for standard output'
complete -c vsx128 -n '__vsx128_form_is encrypt decrypt' -l output -r -F -d 'the output file, - for standard output'
complete -c vsx128 -n '__vsx128_form_is encrypt decrypt' -l files0-from -r -F -d 'a file of NUL-ended names, - for standard input'
complete -c vsx128 -n '__vsx128_form_is encrypt decrypt' -l quiet -s q -d 'no progress line'

complete -c vsx128 -n '__vsx128_form_is decrypt' -l keep -d 'keep the .VSX'
complete -c vsx128 -n '__vsx128_form_is decrypt' -l force -d 'replace a file of the output name'
