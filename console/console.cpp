#include "console/console.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "console/backend.h"

namespace vsx {
namespace {

struct ConsoleState {
  Screen screen;
  std::uint8_t attr = MakeAttr(7, 0);
  std::int64_t lastPresent = 0;
  std::optional<Focus> focus;
};

// The screen model of the one console, which every screen draws on;
// `ResetProgramState` clears it, as `ResetConsole` does.
ConsoleState console;
// Outlives ResetConsole: it is how the program was started.
bool cursorOnFocus = false;
// The model with its cursor on the focus, as the back end is shown it.
Screen focused;

const Screen& ScreenToShow() {
  if (!cursorOnFocus || !console.focus) return console.screen;
  focused = console.screen;
  focused.cursorColumn = console.focus->column;
  focused.cursorRow = console.focus->row;
  return focused;
}

// Tab that completes nothing: the program's error pitch, kept short since
// the user is still typing.
constexpr int kNoCompletionHertz = 700;
constexpr int kNoCompletionMilliseconds = 100;

void ScrollUp() {
  auto& cells = console.screen.cells;
  // Must run from the top down: each row is copied up before it is itself overwritten. The old top
  // row is lost.
  for (int row = 1; row < kScreenRows; ++row) cells[row - 1] = cells[row];
  for (Cell& cell : cells[kScreenRows - 1]) cell = Cell{' ', console.attr};
}

void NextRow() {
  console.screen.cursorColumn = 1;
  if (console.screen.cursorRow == kScreenRows) {
    ScrollUp();
  } else {
    ++console.screen.cursorRow;
  }
}

// Wraps as soon as column 80 is written, not at the next character, so filling the last cell of
// row 25 scrolls at once.
void PutCell(std::uint8_t ch) {
  Screen& s = console.screen;
  s.At(s.cursorColumn, s.cursorRow) = Cell{ch, console.attr};
  if (s.cursorColumn == kScreenColumns) {
    NextRow();
  } else {
    ++s.cursorColumn;
  }
}

// Moves the cursor one cell back, across a row start, for line editing.
void StepBack() {
  Screen& s = console.screen;
  if (s.cursorColumn > 1) {
    --s.cursorColumn;
  } else if (s.cursorRow > 1) {
    --s.cursorRow;
    s.cursorColumn = kScreenColumns;
  }
}

// Assumes the `count` characters were echoed just before the cursor. PutCell moves the cursor on,
// so it is put back on the blanked cell each time. This also works across a row start: from column
// 1 it blanks column 80 of the row above.
void EraseTyped(std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    StepBack();
    const int column = console.screen.cursorColumn;
    const int row = console.screen.cursorRow;
    PutCell(' ');
    PlaceCursor(column, row);
  }
}

}  // namespace

void ClearScreen() {
  for (auto& row : console.screen.cells) {
    for (Cell& cell : row) cell = Cell{' ', console.attr};
  }
  PlaceCursor(1, 1);
  console.focus.reset();
}

// Positions outside the screen are pulled to the nearest edge, which keeps the cell access in
// PutCell within bounds.
void PlaceCursor(int column, int row) {
  if (column < 1) column = 1;
  if (column > kScreenColumns) column = kScreenColumns;
  if (row < 1) row = 1;
  if (row > kScreenRows) row = kScreenRows;
  console.screen.cursorColumn = column;
  console.screen.cursorRow = row;
}

void SetTextColour(int colour) {
  const bool blink = colour > 15;
  // Bits 4-6 hold the background and are kept. With attribute 0x17, colour 142 (yellow plus blink)
  // gives 0x9E.
  console.attr =
      static_cast<std::uint8_t>((console.attr & 0x70) | (colour & 0x0F) | (blink ? 0x80 : 0));
}

void SetBackground(int colour) {
  // The mask keeps the text colour and the blink bit: background 4 turns 0x07 into 0x47.
  console.attr = static_cast<std::uint8_t>((console.attr & 0x8F) | ((colour & 0x07) << 4));
}

void Write(std::string_view cp437) {
  for (const char c : cp437) PutCell(static_cast<std::uint8_t>(c));
}

void WriteChar(std::uint8_t cp437) {
  PutCell(cp437);
}

void WriteInt(long long value) {
  // Room for the longest value, 19 digits and a sign, and the closing null.
  char text[24];
  const int n = std::snprintf(text, sizeof text, "%lld", value);
  Write(std::string_view(text, static_cast<std::size_t>(n)));
}

void WriteReal(double value, int width, int decimals) {
  // Halves round away from zero, as the program's displays expect; printf
  // alone would round them to even.
  const double scale = std::pow(10.0, decimals);
  // 0.125 with two decimals becomes 12.5, then 13, then 0.13.
  const double rounded = std::round(value * scale) / scale;
  char text[64];
  const int n = std::snprintf(text, sizeof text, "%*.*f", width, decimals, rounded);
  // snprintf returns the length the full text would have had, which a large width can push past
  // the buffer, so the view is cut to the 63 characters really stored.
  if (n > 0) Write(std::string_view(text, std::min(static_cast<std::size_t>(n), sizeof text - 1)));
}

void WriteRepeated(std::string_view cp437, int count) {
  for (int i = 0; i < count; ++i) Write(cp437);
}

void EndLine() {
  NextRow();
}

void WriteAt(int column, int row, std::string_view cp437) {
  PlaceCursor(column, row);
  Write(cp437);
}

void WriteRows(int column, int firstRow, std::span<const std::string_view> rows) {
  int row = firstRow;
  for (const std::string_view text : rows) WriteAt(column, row++, text);
}

void WriteRows(int column, int firstRow, std::initializer_list<std::string_view> rows) {
  WriteRows(column, firstRow, std::span<const std::string_view>(rows.begin(), rows.size()));
}

void WriteFullRow(int row, std::string_view cp437) {
  WriteAt(1, row, cp437);
  // A text of 30 characters gets 50 blanks. At 80 or more the count is zero or negative and
  // nothing is added.
  WriteRepeated(" ", kScreenColumns - static_cast<int>(cp437.size()));
}

namespace {

// Bracketed paste on for the life of one typed line, off again however the
// read ends.
struct PasteWhileReading {
  PasteWhileReading() { CurrentConsoleBackend().SetBracketedPaste(true); }
  ~PasteWhileReading() { CurrentConsoleBackend().SetBracketedPaste(false); }
  // A copy's destructor would switch bracketed paste off while the line is still being read.
  PasteWhileReading(const PasteWhileReading&) = delete;
  PasteWhileReading& operator=(const PasteWhileReading&) = delete;
};

// What a typed line shows of itself from where it started: all of it, or in
// a field of `width` cells its last `width` characters. Text that only grew
// or shrank at its end is echoed and erased cell by cell, as typing does.
class LineEcho {
 public:
  explicit LineEcho(int width)
      : column_(console.screen.cursorColumn),
        row_(console.screen.cursorRow),
        width_(static_cast<std::size_t>(width)) {}

  void Show(std::string_view typed) {
    const std::string_view next =
        width_ == 0 || typed.size() <= width_ ? typed : typed.substr(typed.size() - width_);
    if (next.starts_with(shown_)) {
      for (const char c : next.substr(shown_.size())) PutCell(static_cast<std::uint8_t>(c));
    } else if (std::string_view(shown_).starts_with(next)) {
      EraseTyped(shown_.size() - next.size());
    } else {
      PlaceCursor(column_, row_);
      Write(next);
      const int column = console.screen.cursorColumn;
      const int row = console.screen.cursorRow;
      if (shown_.size() > next.size()) {
        WriteRepeated(" ", static_cast<int>(shown_.size() - next.size()));
      }
      PlaceCursor(column, row);
    }
    shown_ = next;
  }

 private:
  int column_;
  int row_;
  std::size_t width_;
  std::string shown_;
};

}  // namespace

void ReadLine(std::string& dest, std::size_t maxLength, LineCompleter complete, int fieldWidth) {
  const PasteWhileReading paste;
  // The typing is the focus now.
  console.focus.reset();
  LineEcho echo(fieldWidth);
  std::string typed;
  for (;;) {
    const int key = ReadKey();
    if (key == kKeyEnter) break;
    if (key == 0) {
      ReadKey();  // the scan code of an extended key
    } else if (key == kKeyBackspace) {
      if (!typed.empty()) typed.pop_back();
    } else if (key == kKeyEsc) {
      typed.clear();
    } else if (key == kKeyTab && complete) {
      std::optional<std::string> completed = complete(typed);
      if (completed && completed->size() <= kReadLineLimit) {
        typed = std::move(*completed);
      } else {
        ToneOn(kNoCompletionHertz);
        Delay(kNoCompletionMilliseconds);
        ToneOff();
      }
    } else if (key >= 32 && key <= 255 && typed.size() < kReadLineLimit) {
      typed.push_back(static_cast<char>(key));
    }
    echo.Show(typed);
  }
  EndLine();
  if (typed.size() > maxLength) typed.resize(maxLength);
  dest = std::move(typed);
}

void DeclareFocus(int column, int row) {
  console.focus = Focus{std::clamp(column, 1, kScreenColumns), std::clamp(row, 1, kScreenRows)};
}

std::optional<Focus> DeclaredFocus() {
  return console.focus;
}

void RestoreFocus(std::optional<Focus> focus) {
  console.focus = focus;
}

void SetCursorOnFocus(bool on) {
  cursorOnFocus = on;
}

bool CursorOnFocus() {
  return cursorOnFocus;
}

bool KeyWaiting() {
  return CurrentConsoleBackend().KeyWaiting();
}

void WaitForKey() {
  ConsoleBackend& backend = CurrentConsoleBackend();
  if (!backend.KeyWaiting()) PlaceCursor(1, 1);
  Present();
  backend.WaitForKey(ScreenToShow());
}

int WaitAndReadKey() {
  WaitForKey();
  return ReadKey();
}

int ReadKey() {
  ConsoleBackend& backend = CurrentConsoleBackend();
  if (!backend.KeyWaiting()) Present();
  const int key = backend.ReadKey(ScreenToShow());
  // What the key does is drawn next, with a focus of its own.
  console.focus.reset();
  return key;
}

void Delay(int milliseconds) {
  // Shows what was drawn so far before sleeping; otherwise it would stay unseen during the pause.
  Present();
  CurrentConsoleBackend().Sleep(milliseconds);
}

void ToneOn(int hertz) {
  CurrentConsoleBackend().ToneOn(hertz);
}
void ToneOff() {
  CurrentConsoleBackend().ToneOff();
}
void ShowMouse() {
  // Changes only the model, so the mouse appears with the next Present.
  console.screen.mouseShown = true;
}
void HideMouse() {
  console.screen.mouseShown = false;
}

bool FrameDue() {
  ConsoleBackend& backend = CurrentConsoleBackend();
  // With the default interval of 33 and a last frame at 1000, a call at 1020 is too early and one
  // at 1033 is due.
  return backend.NowMilliseconds() - console.lastPresent >= backend.FrameIntervalMilliseconds();
}

bool PresentIfDue() {
  if (!FrameDue()) return false;
  Present();
  return true;
}

void Present() {
  ConsoleBackend& backend = CurrentConsoleBackend();
  backend.Present(ScreenToShow());
  console.lastPresent = backend.NowMilliseconds();
}

void Stop(int code, std::string farewell) {
  // Thrown rather than exiting, so destructors run on the way out, such as the one that ends
  // bracketed paste.
  throw ProgramStop{code, std::move(farewell)};
}

const Screen& CurrentScreen() {
  return console.screen;
}
std::uint8_t CurrentAttr() {
  return console.attr;
}

void ResetConsole() {
  // The state must be replaced first, because ClearScreen fills the cells with the current
  // attribute. The installed back end is not touched.
  console = ConsoleState{};
  ClearScreen();
}

}  // namespace vsx
