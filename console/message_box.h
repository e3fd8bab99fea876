// Single-key answers and message boxes, shared by the commands' screens.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <span>
#include <string_view>

namespace vsx {

// Waits for a key and takes it whole (an extended key's scan code too).
int TakeKey();

// The answer that goes on at a Y/N question: Y in either case.
constexpr bool IsYes(int key) {
  return key == 'Y' || key == 'y';
}

// Writes a box's rows (CP437) from column,firstRow, one under the other, and
// declares the focus on the start of the text of row `textRow`: the box's
// question or message, which is the row below the title unless the title
// itself asks.
void DrawFocusedBox(int column, int firstRow, std::span<const std::string_view> rows,
                    std::size_t textRow = 1);
void DrawFocusedBox(int column, int firstRow, std::initializer_list<std::string_view> rows,
                    std::size_t textRow = 1);

// The cells of a typed field from `fieldColumn` up to the right border of
// the box row `boxRow` (CP437, a cell a byte) drawn from `boxColumn`.
constexpr int FieldWidth(int boxColumn, std::string_view boxRow, int fieldColumn) {
  return boxColumn + static_cast<int>(boxRow.size()) - 1 - fieldColumn;
}

// A box at column 20 from row 10, white on `background`. Lines may view
// temporaries of the calling expression. The key that closes it is taken,
// or left for the command loop.
enum class BoxKey { kLeftUnread, kTaken };
void ShowMessageBox(std::initializer_list<std::string_view> lines, int background, BoxKey key);

}  // namespace vsx
