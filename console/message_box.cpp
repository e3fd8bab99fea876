/*
 * Draws framed text boxes at a given cell, declares the focus where their text starts, and ends a
 * message box on a key that is either read or left waiting.
 */
#include "console/message_box.h"

#include "console/colours.h"
#include "console/console.h"

namespace vsx {

namespace {

// Blanks and the line-drawing glyphs (CP437 0xB3-0xDA) frame a box's text.
bool Frames(char c) {
  // Plain char may be signed, which would make the glyphs negative and fail the range test.
  const auto b = static_cast<unsigned char>(c);
  return b == ' ' || (b >= 0xB3 && b <= 0xDA);
}

}  // namespace

void DrawFocusedBox(int column, int firstRow, std::span<const std::string_view> rows,
                    std::size_t textRow) {
  WriteRows(column, firstRow, rows);
  // The rows are already written; a one-row box with the default textRow of 1 just declares no
  // focus.
  if (textRow >= rows.size()) return;
  const std::string_view text = rows[textRow];
  std::size_t start = 0;
  while (start < text.size() && Frames(text[start])) ++start;
  if (start == text.size()) start = 0;
  // A text starting at index 2 of row 1, in a box at 20,10, puts the focus at 22,11.
  DeclareFocus(column + static_cast<int>(start), firstRow + static_cast<int>(textRow));
}

void DrawFocusedBox(int column, int firstRow, std::initializer_list<std::string_view> rows,
                    std::size_t textRow) {
  DrawFocusedBox(column, firstRow, std::span<const std::string_view>(rows.begin(), rows.size()),
                 textRow);
}

int TakeKey() {
  const int code = WaitAndReadKey();
  // Left unread, the scan code would pass for the next key.
  if (code == 0) ReadKey();
  return code;
}

void ShowMessageBox(std::initializer_list<std::string_view> lines, int background, BoxKey key) {
  SetTextColour(kWhite);
  SetBackground(background);
  DrawFocusedBox(20, 10, lines);
  if (key == BoxKey::kTaken) {
    TakeKey();
  } else {
    WaitForKey();
  }
}

}  // namespace vsx
