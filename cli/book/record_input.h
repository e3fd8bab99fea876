// User names and keys given to the command line (UTF-8), held to the rule
// of keys/data/record_rules.h, for `key new`, `book add` and the import,
// and read as lines of standard input for `book add -` and `key restore -`.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/refusable.h"

namespace vsx {

// `utf8` as a user name the program stores (CP437), or refused with a
// one-line reason (UTF-8) that names the offending character by its code.
Refusable<std::string> UserNameFromText(std::string_view utf8);

// The bytes of standard input, one a call, a negative number at its end.
using NextInputByte = std::function<int()>;

// More than any name and pasted key; a line beyond it is not a record's.
inline constexpr std::size_t kInputLineLimit = 4096;

// More than any record's two lines, pasted with blanks and line breaks:
// standard input that gives no whole record within it is refused, so that
// an endless stream (`yes ''`, /dev/zero) is not read for ever.
inline constexpr std::size_t kRecordInputLimit = 64 * 1024;

// `next` ending after `limit` bytes, as if the input ended there, with
// `cut` set once a byte past them was asked for.
NextInputByte CappedInput(NextInputByte next, std::size_t limit, bool& cut);

// One line without its line end, of which the first kInputLineLimit bytes
// are kept; false at the end of the input.
bool ReadInputLine(const NextInputByte& next, std::string& line);

// A key on one line or spread over a few, as a pasted key may be. Reading
// stops at the end of the line that completes 64 characters other than
// blanks and line breaks, so that a terminal needs no end of input; those
// are dropped as they come, as the key rule drops them, so that lines of
// blanks cost nothing.
void ReadKeyLines(const NextInputByte& next, std::string& key);

// The user name on the first line (a CR before its end dropped) and the
// key after it; false where the input holds no line at all.
bool ReadRecordLines(const NextInputByte& next, std::string& name, std::string& key);

// Whether what `next` gives before its end is blank: blanks, tabs and line
// breaks only, as an editor or a shell leaves after the last line.
bool OnlyBlanksLeft(const NextInputByte& next);

}  // namespace vsx
