/*
 * Cuts a run of cells out of a screen row, taking each UTF-8 character as one cell.
 */
#include "tests/support/screen_cells.h"

namespace vsx::testing {

std::string CellText(const Screen& screen, int column, int row, int length) {
  const std::string line = RowText(screen, row);
  // RowText is UTF-8: walk cells, not bytes.
  std::string out;
  int cell = 1;
  for (std::size_t i = 0; i < line.size();) {
    // The lead byte tells how many bytes the character takes.
    std::size_t len = 1;
    const auto b = static_cast<unsigned char>(line[i]);
    if (b >= 0xF0) {
      len = 4;
    } else if (b >= 0xE0) {
      len = 3;
    } else if (b >= 0xC0) {
      len = 2;
    }
    // Column 3 with length 2 keeps cells 3 and 4.
    if (cell >= column && (length == 0 || cell < column + length)) out += line.substr(i, len);
    i += len;
    ++cell;
  }
  return out;
}

}  // namespace vsx::testing
