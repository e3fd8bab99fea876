/*
 * Turns the difference between two screens into escape sequences and glyphs appended to a string.
 * AppendScreenUpdate walks the cells row by row, places each run of changed cells with
 * AppendCursorMove, calls AppendAttribute where the colours change and passes every character of a
 * run through one GlyphWriter. The mode picks UTF-8 or the fallback table, and bright colour codes
 * or bold. Nothing is kept from one call to the next, so the caller must supply the screen the
 * terminal really shows.
 */
#include "console/terminal_output.h"

#include <array>
#include <string_view>

#include "cp437/cp437.h"

namespace vsx {
namespace {

// Fallback glyphs for a terminal that cannot show UTF-8: an ASCII byte, or a
// byte of the line-drawing set when kDec is added. Every box becomes single
// lines there; double lines have no place in that set.
constexpr std::uint8_t kDec = 0x80;
// ASCII leaves the top bit free, so it can carry the choice of set: D('q') is 0x71 | 0x80 = 0xF1,
// and GlyphWriter::Put masks it back to 'q'.
constexpr std::uint8_t D(char c) {
  return static_cast<std::uint8_t>(kDec | static_cast<std::uint8_t>(c));
}
constexpr std::uint8_t A(char c) {
  return static_cast<std::uint8_t>(c);
}

constexpr std::array<std::uint8_t, 256> MakeFallback() {
  std::array<std::uint8_t, 256> t{};
  constexpr std::array<std::uint8_t, 32> kLow = {
      A(' '), A('o'), A('o'), A('*'), D('`'), A('*'), A('*'), D('~'),  // 00-07
      A('#'), A('o'), A('#'), A('o'), A('o'), A('d'), A('d'), A('*'),  // 08-0F
      A('>'), A('<'), A('|'), A('!'), A('P'), A('S'), A('-'), A('|'),  // 10-17
      A('^'), A('v'), A('>'), A('<'), D('m'), A('-'), A('^'), A('v'),  // 18-1F
  };
  constexpr std::array<std::uint8_t, 128> kHigh = {
      A('C'), A('u'), A('e'), A('a'), A('a'), A('a'), A('a'), A('c'),  // 80
      A('e'), A('e'), A('e'), A('i'), A('i'), A('i'), A('A'), A('A'),  // 88
      A('E'), A('a'), A('A'), A('o'), A('o'), A('o'), A('u'), A('u'),  // 90
      A('y'), A('O'), A('U'), A('c'), D('}'), A('Y'), A('P'), A('f'),  // 98
      A('a'), A('i'), A('o'), A('u'), A('n'), A('N'), A('a'), A('o'),  // A0
      A('?'), A('-'), A('-'), A('%'), A('%'), A('!'), A('<'), A('>'),  // A8
      D('a'), D('a'), D('a'), D('x'), D('u'), D('u'), D('u'), D('k'),  // B0 ░▒▓│┤╡╢╖
      D('k'), D('u'), D('x'), D('k'), D('j'), D('j'), D('j'), D('k'),  // B8 ╕╣║╗╝╜╛┐
      D('m'), D('v'), D('w'), D('t'), D('q'), D('n'), D('t'), D('t'),  // C0 └┴┬├─┼╞╟
      D('m'), D('l'), D('v'), D('w'), D('t'), D('q'), D('n'), D('v'),  // C8 ╚╔╩╦╠═╬╧
      D('v'), D('w'), D('w'), D('m'), D('m'), D('l'), D('l'), D('n'),  // D0 ╨╤╥╙╘╒╓╫
      D('n'), D('j'), D('l'), A('#'), A('#'), A('#'), A('#'), A('#'),  // D8 ╪┘┌█▄▌▐▀
      A('a'), A('B'), A('G'), D('{'), A('S'), A('s'), A('u'), A('t'),  // E0
      A('F'), A('O'), A('O'), A('d'), A('8'), A('f'), A('e'), A('n'),  // E8
      A('='), D('g'), D('z'), D('y'), A('|'), A('|'), A('/'), A('~'),  // F0
      D('f'), D('~'), D('~'), A('v'), A('n'), A('2'), A('#'), A(' '),  // F8
  };
  for (int b = 0; b < 32; ++b) t[b] = kLow[b];
  // Printable ASCII stands for itself; only the ranges around it need the hand-made tables.
  for (int b = 32; b < 127; ++b) t[b] = static_cast<std::uint8_t>(b);
  t[127] = A('^');
  for (int b = 128; b < 256; ++b) t[b] = kHigh[b - 128];
  return t;
}

constexpr std::array<std::uint8_t, 256> kFallback = MakeFallback();

// BIOS colour order is blue-green-red from bit 0; ANSI's is red-green-blue.
constexpr int AnsiColour(int bios) {
  // Swaps bits 0 and 2 and keeps bit 1: BIOS blue 1 becomes 4, BIOS red 4 becomes 1. Higher bits
  // drop out, so the result stays within 0-7.
  return ((bios & 1) << 2) | (bios & 2) | ((bios & 4) >> 2);
}

// Recursion puts the leading digits out first: 97 appends '9' through the inner call, then '7'.
// `n` must not be negative.
void AppendNumber(std::string& out, int n) {
  if (n >= 10) AppendNumber(out, n / 10);
  out.push_back(static_cast<char>('0' + n % 10));
}

// Only `text` is folded to lower case, and only its ASCII letters, so `part` must be given in
// lower case.
bool ContainsNoCase(std::string_view text, std::string_view part) {
  if (part.size() > text.size()) return false;
  for (std::size_t i = 0; i + part.size() <= text.size(); ++i) {
    bool same = true;
    for (std::size_t k = 0; k < part.size() && same; ++k) {
      char c = text[i + k];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      same = c == part[k];
    }
    if (same) return true;
  }
  return false;
}

bool Set(const char* s) {
  return s != nullptr && *s != '\0';
}

// Writes the glyphs of one frame, keeping track of the line-drawing set so
// that it is switched only where the kind of glyph changes.
struct GlyphWriter {
  std::string& out;
  const TerminalOutputMode& mode;
  // Each frame starts on the assumption that the terminal is in its ASCII set; Finish keeps that
  // true for the next one.
  bool lineDrawing = false;

  void Put(std::uint8_t ch) {
    if (mode.utf8) {
      AppendUtf8(out, ch);
      return;
    }
    const std::uint8_t g = kFallback[ch];
    const bool dec = (g & kDec) != 0;
    // Two 0xC4 bytes followed by 'A' give ESC ( 0, "qq", ESC ( B, "A": one switch for the whole
    // run of lines.
    if (dec != lineDrawing) {
      out += dec ? "\033(0" : "\033(B";
      lineDrawing = dec;
    }
    out.push_back(static_cast<char>(g & 0x7F));
  }
  // Without the switch back, later lower-case text would appear as line pieces. In UTF-8 mode the
  // flag never gets set, so nothing is added.
  void Finish() {
    if (lineDrawing) out += "\033(B";
    lineDrawing = false;
  }
};

}  // namespace

TerminalOutputMode DetectTerminalOutputMode(const char* lcAll, const char* lcCtype,
                                            const char* lang, const char* term,
                                            const char* colorTerm) {
  TerminalOutputMode mode;
  // The first of these that is set decides the character set, as in the C
  // library; none set is the C locale.
  const char* locale = Set(lcAll) ? lcAll : Set(lcCtype) ? lcCtype : Set(lang) ? lang : "";
  // Both spellings occur in locale names, as in "C.UTF-8" and "en_US.utf8".
  mode.utf8 = ContainsNoCase(locale, "utf-8") || ContainsNoCase(locale, "utf8");

  const std::string_view t = Set(term) ? term : "";
  constexpr std::string_view kSixteenColourFamilies[] = {
      "xterm", "tmux",  "screen",  "rxvt",  "alacritty", "kitty", "foot",    "wezterm",
      "vte",   "gnome", "konsole", "putty", "st-",       "iterm", "contour",
  };
  bool sixteen = Set(colorTerm) || ContainsNoCase(t, "256color") || ContainsNoCase(t, "16color") ||
                 ContainsNoCase(t, "direct");
  for (const std::string_view family : kSixteenColourFamilies) {
    // The family must start the name: "screen.linux" matches, plain "linux" does not and gets bold
    // instead, unless COLORTERM is set.
    if (t.substr(0, family.size()) == family) sixteen = true;
  }
  mode.sixteenColours = sixteen;
  return mode;
}

void AppendAttribute(std::string& out, std::uint8_t attr, const TerminalOutputMode& mode) {
  const int fg = Foreground(attr);
  const int bg = Background(attr);
  // The leading 0 clears bold and blink left by the previous attribute. Foreground 14 on
  // background 1 then gives ESC[0;93;44m, or ESC[0;1;33;44m without 16 colours.
  out += "\033[0;";
  if (fg >= 8 && mode.sixteenColours) {
    AppendNumber(out, 90 + AnsiColour(fg & 7));
  } else {
    if (fg >= 8) out += "1;";
    AppendNumber(out, 30 + AnsiColour(fg & 7));
  }
  out.push_back(';');
  AppendNumber(out, 40 + AnsiColour(bg));
  if (Blinking(attr)) out += ";5";
  out.push_back('m');
}

void AppendCursorMove(std::string& out, int column, int row) {
  out += "\033[";
  // The sequence takes the row before the column, the reverse of the parameter order.
  AppendNumber(out, row);
  out.push_back(';');
  AppendNumber(out, column);
  out.push_back('H');
}

void AppendScreenUpdate(std::string& out, const Screen* shown, const Screen& next,
                        const TerminalOutputMode& mode) {
  GlyphWriter glyphs{out, mode};
  bool wrote = false;
  int attr = -1;  // what the terminal has is not known at the start of a frame
  for (int row = 1; row <= kScreenRows; ++row) {
    int column = 1;
    while (column <= kScreenColumns) {
      if (shown != nullptr && shown->At(column, row) == next.At(column, row)) {
        ++column;
        continue;
      }
      AppendCursorMove(out, column, row);
      // The first test repeats the one that just failed above, so at least one cell is sent and
      // the column advances. Changes in columns 5, 6 and 9 of row 3 make two runs, placed by
      // ESC[3;5H and ESC[3;9H.
      while (column <= kScreenColumns &&
             (shown == nullptr || !(shown->At(column, row) == next.At(column, row)))) {
        const Cell& cell = next.At(column, row);
        // Cursor moves leave the colours alone, so the last attribute sent still holds across runs
        // and rows.
        if (cell.attr != attr) {
          AppendAttribute(out, cell.attr, mode);
          attr = cell.attr;
        }
        glyphs.Put(cell.ch);
        ++column;
      }
      wrote = true;
    }
  }
  glyphs.Finish();
  const bool cursorMoved = shown == nullptr || shown->cursorColumn != next.cursorColumn ||
                           shown->cursorRow != next.cursorRow;
  // Writing glyphs drags the terminal's cursor along, so it must be put back even when both
  // screens have it in the same place.
  if (wrote || cursorMoved) AppendCursorMove(out, next.cursorColumn, next.cursorRow);
}

}  // namespace vsx
