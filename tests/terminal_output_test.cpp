// Screen updates for a real terminal: only changed cells, colours only where
// they change, the BIOS-to-ANSI colour mapping, blink, and the ASCII
// fallback. A small terminal emulator below replays the bytes, so the tests
// check what a terminal would show rather than the exact escape strings.
#include "console/terminal_output.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

#include "cp437/cp437.h"

namespace vsx {
namespace {

// Understands exactly what terminal_output may send: CUP, SGR, the G0
// charset switch and UTF-8 or ASCII glyphs. Anything else fails the test.
struct MiniTerminal {
  // Each cell keeps the bytes of the last glyph written to it and stays empty until then. The
  // array counts from 0, while `row` and `column` below count from 1 as CUP does.
  std::string glyph[kScreenRows][kScreenColumns];
  std::string sgr[kScreenRows][kScreenColumns];
  int row = 1;
  int column = 1;
  // Holds the parameters of the latest SGR alone, such as "0;97;44". Each SGR replaces the one
  // before instead of adding to it, which models a terminal correctly only while every sequence
  // starts with the reset code 0.
  std::string currentSgr;
  bool lineDrawing = false;
  // Run only ever adds to this; a test that counts one update sets it to 0 first.
  int glyphsWritten = 0;

  // Cursor, colours, charset and cells carry over from one call to the next, so an update can be
  // replayed on top of the screen it was computed from. A failed ASSERT leaves this function only,
  // not the calling test.
  void Run(const std::string& bytes) {
    // The loop header does not advance `i`; each branch moves it past the whole sequence or glyph
    // it consumed.
    for (std::size_t i = 0; i < bytes.size();) {
      const auto b = static_cast<unsigned char>(bytes[i]);
      if (b == 0x1B && i + 1 < bytes.size() && bytes[i + 1] == '(') {
        ASSERT_LT(i + 2, bytes.size());
        // '0' as the third byte selects line drawing; any other, such as 'B', turns it off.
        lineDrawing = bytes[i + 2] == '0';
        i += 3;
      } else if (b == 0x1B && i + 1 < bytes.size() && bytes[i + 1] == '[') {
        // `end` stops on the final letter. In "\033[3;5H" it goes from 2 to 5, `params` becomes
        // "3;5", and reading resumes at 6.
        std::size_t end = i + 2;
        while (end < bytes.size() && (bytes[end] == ';' || std::isdigit(bytes[end]))) ++end;
        ASSERT_LT(end, bytes.size());
        const std::string params = bytes.substr(i + 2, end - i - 2);
        if (bytes[end] == 'H') {
          // CUP gives the row before the column. Both numbers must be present, so the short form
          // "\033[H" fails here.
          ASSERT_EQ(std::sscanf(params.c_str(), "%d;%d", &row, &column), 2) << params;
        } else {
          ASSERT_EQ(bytes[end], 'm') << "unexpected sequence";
          currentSgr = params;
        }
        i = end + 1;
      } else {
        // An ESC that starts neither of the two known sequences also ends up here and fails, being
        // below 0x20.
        ASSERT_GE(b, 0x20) << "a raw control byte reached the terminal";
        std::size_t next = i;
        ASSERT_TRUE(DecodeUtf8(bytes, next).has_value());
        // Checked before the arrays are indexed. The column does not wrap: after a glyph in the
        // last column it is one past the edge, so the update must send a move before it writes on
        // the next row.
        ASSERT_TRUE(row >= 1 && row <= kScreenRows && column >= 1 && column <= kScreenColumns)
            << "glyph written outside the screen at " << column << "," << row;
        // The prefix keeps a line-drawing "q" distinct from the letter q.
        glyph[row - 1][column - 1] = (lineDrawing ? "dec:" : "") + bytes.substr(i, next - i);
        sgr[row - 1][column - 1] = currentSgr;
        ++column;
        ++glyphsWritten;
        i = next;
      }
    }
  }
};

std::string Utf8Of(std::uint8_t ch) {
  std::string s;
  AppendUtf8(s, ch);
  return s;
}

// Draws from all 256 characters and all 256 attributes, so control bytes and blinking cells turn
// up too.
Screen RandomScreen(std::mt19937& random) {
  Screen s;
  for (auto& row : s.cells) {
    for (Cell& cell : row) {
      cell.ch = static_cast<std::uint8_t>(random() % 256);
      cell.attr = static_cast<std::uint8_t>(random() % 256);
    }
  }
  s.cursorColumn = static_cast<int>(random() % kScreenColumns) + 1;
  s.cursorRow = static_cast<int>(random() % kScreenRows) + 1;
  return s;
}

// Every cell of `screen` as the terminal shows it, with its colour codes.
void ExpectShows(const MiniTerminal& term, const Screen& screen, const TerminalOutputMode& mode) {
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const Cell& cell = screen.At(column, row);
      // AppendAttribute supplies the expected colours, so this checks that each cell got its own
      // attribute; whether the codes themselves are right is left to MapsBiosColoursToAnsi. The
      // glyph comparison suits UTF-8 mode only.
      std::string wantSgr;
      AppendAttribute(wantSgr, cell.attr, mode);
      ASSERT_EQ(term.glyph[row - 1][column - 1], Utf8Of(cell.ch)) << column << "," << row;
      ASSERT_EQ("\033[" + term.sgr[row - 1][column - 1] + "m", wantSgr) << column << "," << row;
    }
  }
  EXPECT_EQ(term.column, screen.cursorColumn);
  EXPECT_EQ(term.row, screen.cursorRow);
}

TEST(TerminalOutputTest, UpdatesReproduceEveryScreen) {
  // The fixed seed gives the same screens on every run, so a failure can be repeated.
  std::mt19937 random(7);
  const TerminalOutputMode mode{};
  MiniTerminal term;
  Screen shown = RandomScreen(random);
  std::string out;
  // A null previous screen means nothing is known of the terminal, so every cell must be sent.
  AppendScreenUpdate(out, nullptr, shown, mode);
  term.Run(out);
  ExpectShows(term, shown, mode);
  EXPECT_EQ(term.glyphsWritten, kScreenRows * kScreenColumns);

  for (int round = 0; round < 20; ++round) {
    Screen next = shown;
    // A few scattered cells and one run that crosses a row end.
    for (int k = 0; k < 30; ++k) {
      Cell& cell = next.cells[random() % kScreenRows][random() % kScreenColumns];
      cell.ch = static_cast<std::uint8_t>(random() % 256);
      cell.attr = static_cast<std::uint8_t>(random() % 256);
    }
    // Stops one short of the last row so that `row + 1` exists. XOR with a nonzero value always
    // alters the character it is applied to.
    const int row = static_cast<int>(random() % (kScreenRows - 1)) + 1;
    for (int column = 75; column <= kScreenColumns; ++column) next.At(column, row).ch ^= 0x55;
    for (int column = 1; column <= 5; ++column) next.At(column, row + 1).ch ^= 0x55;
    next.cursorColumn = static_cast<int>(random() % kScreenColumns) + 1;

    // Counted by comparison, since a random draw can hit one cell twice or give it back its old
    // value.
    int changed = 0;
    for (int r = 1; r <= kScreenRows; ++r) {
      for (int c = 1; c <= kScreenColumns; ++c) changed += !(shown.At(c, r) == next.At(c, r));
    }
    // AppendScreenUpdate adds to the string, so without this the earlier updates would be replayed
    // as well.
    out.clear();
    AppendScreenUpdate(out, &shown, next, mode);
    term.glyphsWritten = 0;
    term.Run(out);
    ExpectShows(term, next, mode);
    // Equality also rules out rewriting an unchanged cell to save a cursor move.
    EXPECT_EQ(term.glyphsWritten, changed) << "only changed cells are sent";
    shown = next;
  }
}

TEST(TerminalOutputTest, SendsNothingWhenNothingChanged) {
  Screen s;
  s.At(10, 10) = Cell{'x', 0x1E};
  // A cursor away from the default position shows that an unmoved cursor is not sent again either.
  s.cursorColumn = 4;
  std::string out;
  AppendScreenUpdate(out, &s, s, TerminalOutputMode{});
  EXPECT_EQ(out, "");
}

TEST(TerminalOutputTest, OneChangedCellIsOneMoveOneColourOneGlyph) {
  Screen before;
  Screen after = before;
  after.At(5, 3) = Cell{'X', MakeAttr(15, 1)};
  std::string out;
  AppendScreenUpdate(out, &before, after, TerminalOutputMode{});
  // At takes column 5, row 3; the move says 3;5. The final move is needed because the glyph left
  // the cursor in column 6, while the screen wants it at 1,1.
  EXPECT_EQ(out, "\033[3;5H\033[0;97;44mX\033[1;1H");
}

TEST(TerminalOutputTest, ColourCodesOnlyWhereTheAttributeChanges) {
  Screen before;
  Screen after = before;
  for (int column = 1; column <= 6; ++column) {
    after.At(column, 1) = Cell{'a', column <= 3 ? MakeAttr(14, 1) : MakeAttr(0, 7)};
  }
  // The expected bytes have a move before this cell but no colour: the attribute last sent stays
  // in force across moves.
  after.At(1, 2) = Cell{'b', MakeAttr(0, 7)};  // same colours as the cell before it
  std::string out;
  AppendScreenUpdate(out, &before, after, TerminalOutputMode{});
  EXPECT_EQ(out,
            "\033[1;1H\033[0;93;44maaa\033[0;30;47maaa"
            "\033[2;1Hb\033[1;1H");
}

TEST(TerminalOutputTest, OnlyTheCursorMoved) {
  Screen before;
  Screen after = before;
  after.cursorColumn = 12;
  after.cursorRow = 7;
  std::string out;
  AppendScreenUpdate(out, &before, after, TerminalOutputMode{});
  EXPECT_EQ(out, "\033[7;12H");
}

TEST(TerminalOutputTest, MapsBiosColoursToAnsi) {
  struct ColourCase {
    const char* intent;
    int fg, bg;
    bool blink;
    bool sixteen;
    const char* sgr;
  };
  // BIOS and ANSI colours hold red and blue in opposite bits, so 1 and 4 swap, as do 3 and 6,
  // while 0, 2, 5 and 7 stay. Foreground 14 is 8 + 6; 6 becomes 3, giving 93 with sixteen colours
  // or 1;33 with eight.
  const ColourCase cases[] = {
      {"blue background, red foreground: the two swap", 4, 1, false, true, "\033[0;31;44m"},
      {"red background, blue foreground", 1, 4, false, true, "\033[0;34;41m"},
      {"cyan and brown swap as well", 3, 6, false, true, "\033[0;36;43m"},
      {"green, magenta and grey stay", 2, 5, false, true, "\033[0;32;45m"},
      {"light grey on black", 7, 0, false, true, "\033[0;37;40m"},
      {"bright foreground as 90-97", 14, 1, false, true, "\033[0;93;44m"},
      {"white on red", 15, 4, false, true, "\033[0;97;41m"},
      {"dark grey", 8, 7, false, true, "\033[0;90;47m"},
      {"blinking white", 15, 0, true, true, "\033[0;97;40;5m"},
      {"bright as bold with 8 colours", 14, 1, false, false, "\033[0;1;33;44m"},
      {"light red as bold with 8 colours", 12, 0, false, false, "\033[0;1;31;40m"},
      {"a dark foreground has no bold", 4, 7, false, false, "\033[0;31;47m"},
      {"blink with 8 colours", 10, 2, true, false, "\033[0;1;32;42;5m"},
  };
  for (const ColourCase& c : cases) {
    std::string out;
    AppendAttribute(out, MakeAttr(c.fg, c.bg, c.blink), TerminalOutputMode{true, c.sixteen});
    EXPECT_EQ(out, c.sgr) << c.intent;
  }
}

TEST(TerminalOutputTest, Utf8GlyphsComeFromTheFullTable) {
  Screen before;
  Screen after = before;
  const std::uint8_t cells[] = {0xC9, 0xCD, 0xBB, 0x1B, 0x00, 0x0D, 0x7F, 0xE1};
  for (int k = 0; k < 8; ++k) after.At(k + 1, 1).ch = cells[k];
  std::string out;
  // The expected text has a space between the arrow and the note, so the NUL cell must be sent
  // like its neighbours and not skipped with a move.
  AppendScreenUpdate(out, &before, after, TerminalOutputMode{});
  // ESC, NUL and CR in a cell show their glyphs and are never sent raw.
  EXPECT_NE(out.find("╔═╗← ♪⌂ß"), std::string::npos) << out;
}

TEST(TerminalOutputTest, AsciiFallbackDrawsBoxesWithTheLineSet) {
  struct FallbackCase {
    const char* intent;
    std::string cells;
    const char* sent;
  };
  // In "\033(BB" the first B completes the switch back to ASCII and the second is the letter from
  // the cell.
  const FallbackCase cases[] = {
      {"a double box top becomes single lines", "╔═╗"_cp.str(), "\033(0lqk\033(B"},
      {"single lines", "│┼┘"_cp.str(), "\033(0xnj\033(B"},
      {"letters and lines switch sets only between them", "A╚B"_cp.str(), "A\033(0m\033(BB"},
      {"accented letters lose their accents", "éÑü"_cp.str(), "eNu"},
      {"shades", "░▓"_cp.str(), "\033(0aa\033(B"},
  };
  const TerminalOutputMode ascii{false, true};
  for (const FallbackCase& c : cases) {
    Screen before;
    Screen after = before;
    for (std::size_t k = 0; k < c.cells.size(); ++k) {
      after.At(static_cast<int>(k) + 1, 1).ch = static_cast<std::uint8_t>(c.cells[k]);
    }
    std::string out;
    AppendScreenUpdate(out, &before, after, ascii);
    const std::string prefix = "\033[1;1H\033[0;37;40m";
    ASSERT_EQ(out.substr(0, prefix.size()), prefix) << c.intent;
    // The 6 bytes cut from the end are the closing cursor move, "\033[1;1H"; what remains is
    // glyphs and charset switches.
    EXPECT_EQ(out.substr(prefix.size(), out.size() - prefix.size() - 6), c.sent) << c.intent;
  }
}

TEST(TerminalOutputTest, AsciiFallbackSendsOnlyPrintableAscii) {
  Screen before;
  Screen after = before;
  for (int b = 0; b < 256; ++b) {
    // Lays the 256 values out row by row: 79 lands in column 80 of row 1, 80 in column 1 of row 2,
    // and 255 in column 16 of row 4.
    after.At(b % kScreenColumns + 1, b / kScreenColumns + 1).ch = static_cast<std::uint8_t>(b);
  }
  std::string out;
  AppendScreenUpdate(out, &before, after, TerminalOutputMode{false, true});
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto b = static_cast<unsigned char>(out[i]);
    // ESC is allowed because moves, colours and charset switches begin with it. The upper bound
    // leaves out 0x7F, which therefore needs a substitute as well.
    ASSERT_TRUE(b == 0x1B || (b >= 0x20 && b < 0x7F)) << "byte " << int(b) << " at " << i;
  }
}

TEST(TerminalOutputTest, DetectsLocaleAndColours) {
  struct ModeCase {
    const char *lcAll, *lcCtype, *lang, *term, *colorTerm;
    bool utf8, sixteen;
  };
  // The first of LC_ALL, LC_CTYPE and LANG that is neither null nor empty decides on UTF-8.
  // Colours are independent of it: "screen" gets sixteen in a C locale, and COLORTERM can grant
  // them to a TERM such as vt220. With nothing set, the result is ASCII and eight colours.
  const ModeCase cases[] = {
      {nullptr, nullptr, "en_US.UTF-8", "xterm-256color", nullptr, true, true},
      {nullptr, nullptr, "de_DE.utf8", "tmux-256color", nullptr, true, true},
      {"C", nullptr, "en_US.UTF-8", "screen", nullptr, false, true},  // LC_ALL wins
      {"", "C.UTF-8", "C", "xterm", nullptr, true, true},             // empty means unset
      {nullptr, nullptr, nullptr, "linux", nullptr, false, false},
      {nullptr, nullptr, "POSIX", "vt100", nullptr, false, false},
      {nullptr, nullptr, "C.UTF-8", "vt220", "truecolor", true, true},
      {nullptr, nullptr, nullptr, nullptr, nullptr, false, false},
  };
  for (const ModeCase& c : cases) {
    const TerminalOutputMode mode =
        DetectTerminalOutputMode(c.lcAll, c.lcCtype, c.lang, c.term, c.colorTerm);
    EXPECT_EQ(mode.utf8, c.utf8) << (c.lang ? c.lang : "-") << " " << (c.term ? c.term : "-");
    EXPECT_EQ(mode.sixteenColours, c.sixteen) << (c.term ? c.term : "-");
  }
}

}  // namespace
}  // namespace vsx
