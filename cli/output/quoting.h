// How the command line shows a name or a path to people, on standard
// output and standard error: as a shell would take it back, in the quoting
// of coreutils' shell-escape style. A plain name stays bare (letter.txt),
// one with a character the shell takes for more than itself is quoted
// ('my letter.txt'), one whose only such characters are blanks and "'"
// goes between double quotes ("O'Brien"), and one with a character kept
// from the terminal (terminal_unsafe.h) or a byte that is not UTF-8 has
// that escaped: 'esc/'$'\033''[31mx.VSX'. Every result line and message
// for people shows names through this one rule; what scripts read is the
// name itself.
#pragma once

#include <string>
#include <string_view>

namespace vsx {

// `bytes` (any bytes; UTF-8 where they are text) as shown: bare where it
// is not empty, UTF-8 throughout, and holds no character kept from the
// terminal and none the shell treats as special (blanks, quotes, $, *,
// and the like); otherwise quoted, each escaped byte as \n, \t and the
// like or a three-digit octal escape between $'...'.
std::string QuotedName(std::string_view bytes);

// Whether a terminal shows `text` as it is, on one line: UTF-8
// throughout, with no character kept from the terminal. Every message and everything `QuotedName`
// makes is.
bool ShownAsItIs(std::string_view text);

// `bytes` named among a message's own words: between `mark`s where it is
// plain, so that it stands apart from them, and otherwise as `QuotedName`
// shows it, whose quotes do that already.
std::string NameInMessage(std::string_view bytes, char mark = '\'');

// A FILE argument, or the label "standard input" given for "-", as
// messages and result lines show it: the label as it is, which no quoted
// name can look like, and a name as `QuotedName` shows it.
std::string ShownFile(std::string_view shown);

// A path of the program's drive C: (UTF-8, "c:\\vsx10\\records.dat"), which
// is no word for a shell: as it is where a terminal shows it so, and
// otherwise as `QuotedName` shows it.
std::string ShownDrivePath(std::string_view utf8);

// A run-time error's line as the command line shows it: its path, where it
// has one, in the host's spelling and quoted as above.
struct RunTimeError;
std::string ShownErrorLine(const RunTimeError& failure);

}  // namespace vsx
