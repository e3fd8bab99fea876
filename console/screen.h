// The 80x25 text screen as the program sees it: cells of one CP437 byte and
// one attribute byte, and a cursor.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace vsx {

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;

// Attribute byte: bits 0-3 foreground (0-15), bits 4-6 background (0-7),
// bit 7 blink.
struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};

constexpr std::uint8_t Foreground(std::uint8_t attr) {
  return attr & 0x0F;
}
constexpr std::uint8_t Background(std::uint8_t attr) {
  return (attr >> 4) & 0x07;
}
constexpr bool Blinking(std::uint8_t attr) {
  return (attr & 0x80) != 0;
}
constexpr std::uint8_t MakeAttr(int fg, int bg, bool blink = false) {
  return static_cast<std::uint8_t>((fg & 0x0F) | ((bg & 0x07) << 4) | (blink ? 0x80 : 0));
}

struct Screen {
  // cells[row - 1][column - 1]
  std::array<std::array<Cell, kScreenColumns>, kScreenRows> cells{};
  int cursorColumn = 1;  // 1-based
  int cursorRow = 1;     // 1-based
  bool mouseShown = false;

  Cell& At(int column, int row) { return cells[row - 1][column - 1]; }
  const Cell& At(int column, int row) const { return cells[row - 1][column - 1]; }
};

// Row `row` (1-based) as UTF-8 text, for tests and messages.
std::string RowText(const Screen& screen, int row);
// The whole screen as 25 UTF-8 lines joined by '\n'.
std::string ScreenText(const Screen& screen);
// Row `row` as a string of 80 attribute codes, two hex digits per cell
// ("4f" is white on red); 160 characters.
std::string RowAttributes(const Screen& screen, int row);

}  // namespace vsx
