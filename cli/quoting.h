// How the command line shows a name or a path on standard output and
// standard error: as it is where it is plain printable text, and otherwise
// quoted so that it is unambiguous, inert on a terminal and can be pasted
// back into a shell: 'esc/'$'\033''[31mx.VSX'. Every result line and
// message of the command line shows names through this one rule.
#pragma once

#include <string>
#include <string_view>

namespace vsx {

// `bytes` (any bytes; UTF-8 where they are text) as shown. Plain: not
// empty, UTF-8 throughout, no control character (C0, DEL, C1), no
// invisible mark that turns or hides text (U+200B to U+200F, U+2028 to
// U+202E, U+2060 to U+206F, U+FEFF) and no "'". Anything else is quoted:
// runs of plain characters between '...', a "'" as \', and every other
// byte as a three-digit octal escape between $'...'.
std::string QuotedName(std::string_view bytes);

// Whether a terminal shows `text` as it is, on one line: UTF-8
// throughout, with no control character and no invisible mark, the "'"
// allowed. Every message and everything `QuotedName` makes is.
bool ShownAsItIs(std::string_view text);

// `bytes` named among a message's own words: between `mark`s where it is
// plain, so that it stands apart from them, and otherwise as `QuotedName`
// shows it, whose quotes do that already.
std::string NameInMessage(std::string_view bytes, char mark = '\'');

// A run-time error's line as the command line shows it: its path, where it
// has one, in the host's spelling and quoted as above.
struct RunTimeError;
std::string ShownErrorLine(const RunTimeError& failure);

}  // namespace vsx
