/*
 * Turns the screen model into plain strings, cell by cell in column order, with the whole-screen
 * text built from the row text.
 */
#include "console/screen.h"

#include "cp437/cp437.h"

namespace vsx {

std::string RowText(const Screen& screen, int row) {
  std::string out;
  for (int column = 1; column <= kScreenColumns; ++column) {
    AppendUtf8(out, screen.At(column, row).ch);
  }
  return out;
}

std::string ScreenText(const Screen& screen) {
  std::string out;
  for (int row = 1; row <= kScreenRows; ++row) {
    // Newlines go between rows only, so the last row ends without one.
    if (row > 1) out.push_back('\n');
    out += RowText(screen, row);
  }
  return out;
}

std::string RowAttributes(const Screen& screen, int row) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (int column = 1; column <= kScreenColumns; ++column) {
    const std::uint8_t attr = screen.At(column, row).attr;
    // The high digit includes the blink bit: blinking white on red, 0xCF, gives "cf".
    out.push_back(kHex[attr >> 4]);
    out.push_back(kHex[attr & 0x0F]);
  }
  return out;
}

}  // namespace vsx
