// The bytes that bring a terminal from one screen to the next.
//
// Only changed cells are sent, each run of them placed with an absolute
// cursor move, and colours only where the attribute changes. Glyphs go out
// as UTF-8 from the full code page table, or, where the locale is not UTF-8,
// as ASCII with the terminal's own line-drawing set for the boxes.
#pragma once

#include <cstdint>
#include <string>

#include "console/screen.h"

namespace vsx {

struct TerminalOutputMode {
  bool utf8 = true;
  // Without 16 colours a bright foreground is sent as bold.
  bool sixteenColours = true;
};

// The mode for a terminal from the environment (LC_ALL, LC_CTYPE, LANG,
// TERM, COLORTERM; null or empty when unset).
TerminalOutputMode DetectTerminalOutputMode(const char* lcAll, const char* lcCtype,
                                            const char* lang, const char* term,
                                            const char* colorTerm);

// Appends to `out` what turns a terminal that shows `shown` into one that
// shows `next`, its cursor last. With `shown` null every cell is sent. Sends
// nothing when nothing differs.
void AppendScreenUpdate(std::string& out, const Screen* shown, const Screen& next,
                        const TerminalOutputMode& mode);

// The colour codes of one attribute byte (ESC [ 0 ; ... m).
void AppendAttribute(std::string& out, std::uint8_t attr, const TerminalOutputMode& mode);

// Absolute cursor move to a 1-based column and row.
void AppendCursorMove(std::string& out, int column, int row);

}  // namespace vsx
