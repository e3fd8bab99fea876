// The one table of characters that the command line never lets reach a
// terminal as they are: text output quotes them (quoting.h) and JSON
// escapes them as \uXXXX (json.h).
#pragma once

namespace vsx {

// Whether `cp` is a control character (C0, DEL, C1), a mark that turns the
// direction of text (the bidi controls), a line or paragraph separator
// (U+2028, U+2029), or a character a terminal draws as nothing at all (the
// default-ignorable code points: soft hyphen, fillers, joiners, variation
// selectors, tags). Each of them can act on a terminal, or hide or reorder
// what a line says.
bool KeptFromTerminal(char32_t cp);

}  // namespace vsx
