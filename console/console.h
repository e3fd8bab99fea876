// The text console: every screen of the program draws and reads through
// these procedures.
//
// Output goes to the screen model only; the back end shows it when the
// program waits for a key or a delay, and at most about 30 times a second
// during long work (see `PresentIfDue`). Columns run 1-80, rows 1-25.
#pragma once

#include <cstdint>
#include <exception>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "console/screen.h"

namespace vsx {

// Key codes the program tests.
inline constexpr int kKeyEnter = 13;
inline constexpr int kKeyEsc = 27;
inline constexpr int kKeyBackspace = 8;
inline constexpr int kKeyTab = 9;
inline constexpr int kScanUp = 72;
inline constexpr int kScanDown = 80;
inline constexpr int kScanLeft = 75;
inline constexpr int kScanRight = 77;
inline constexpr int kScanAltF = 33;
inline constexpr int kScanAltE = 18;
inline constexpr int kScanAltH = 35;
inline constexpr int kScanAltK = 37;
// The key that opens a menu bar elsewhere; it opens the File menu here.
inline constexpr int kScanF10 = 68;

// The longest line `ReadLine` takes, as the system's line input takes it.
// Every typed line (paths, user names, keys) is held whole: the strings they
// go into could hold 255 characters, but no typed line reaches that.
inline constexpr std::size_t kReadLineLimit = 126;

// All cells blank in the current background; cursor at 1,1.
void ClearScreen();
void PlaceCursor(int column, int row);
// 0-15 set the foreground; above 15 the low four bits, blinking.
void SetTextColour(int colour);
// Only the low three bits count.
void SetBackground(int colour);

// Writes CP437 text at the cursor in the current colours, wrapping from
// column 80 to the next row and scrolling up past the last cell.
void Write(std::string_view cp437);
void WriteChar(std::uint8_t cp437);
void WriteInt(long long value);
// `value` rounded to `decimals` and right-aligned in `width`.
void WriteReal(double value, int width, int decimals);
// `text` written `count` times.
void WriteRepeated(std::string_view cp437, int count);
// Cursor to column 1 of the next row (scrolling from the last row).
void EndLine();

// `text` at column,row.
void WriteAt(int column, int row, std::string_view cp437);
// Rows of a box, one under the other from column,firstRow.
void WriteRows(int column, int firstRow, std::span<const std::string_view> rows);
void WriteRows(int column, int firstRow, std::initializer_list<std::string_view> rows);
// `text` from column 1 of `row`, padded with blanks to column 80.
void WriteFullRow(int row, std::string_view cp437);

// Tab in a line: the line completed, or nothing when nothing matches it.
using LineCompleter = std::optional<std::string> (*)(std::string_view typed);

// Reads a typed line with echo into `dest` (CP437), keeping at most
// `maxLength` characters. Backspace removes one, Esc all; other control and
// extended keys are ignored; at most kReadLineLimit characters are taken.
// With `complete`, Tab replaces the line with its completion, or sounds a
// short tone when there is none (or it would pass kReadLineLimit).
// The echo starts at the cursor and keeps within `fieldWidth` cells (0: no
// bound): a longer line shows its last `fieldWidth` characters there, so
// that it never draws over the border of the field's box.
void ReadLine(std::string& dest, std::size_t maxLength = kReadLineLimit,
              LineCompleter complete = nullptr, int fieldWidth = 0);

// The cell a screen's user attends to while it waits or works: the
// highlighted entry, the start of a box's question or message, a message
// while it shows. A screen declares it after drawing; it holds until a key
// is taken, the screen is cleared, a line is read (whose focus is where the
// typing goes) or another focus is declared. Only the cursor-on-focus mode
// shows it: there the terminal's cursor stands on the focus, and the screen
// model, waits included, is the same in both modes.
struct Focus {
  int column;
  int row;
};
void DeclareFocus(int column, int row);
// The declared focus, if any, so that a notice shown for a while over any
// screen can give it back with `RestoreFocus`.
std::optional<Focus> DeclaredFocus();
void RestoreFocus(std::optional<Focus> focus);
// The mode for readers of the screen: off by default, where a wait rests
// the cursor at 1,1.
void SetCursorOnFocus(bool on);
bool CursorOnFocus();

bool KeyWaiting();
// Blocks until a key is ready, the cursor resting at 1,1 (at the focus in
// the cursor-on-focus mode), and leaves the key pending.
void WaitForKey();
// Waits as `WaitForKey` does, then reads the key.
int WaitAndReadKey();
// The next key code, not echoed; blocks.
int ReadKey();

void Delay(int milliseconds);
void ToneOn(int hertz);
void ToneOff();
void ShowMouse();
void HideMouse();

// Shows the screen now if the last frame is older than about 1/30 s; for
// long work that writes progress. Returns true when it presented.
bool PresentIfDue();
// True when a frame would be presented now; lets long work skip formatting
// progress that nobody would see.
bool FrameDue();
// Shows the screen now.
void Present();

// Ends the program with `code`: unwinds to `main`, which restores the
// terminal. `farewell` (UTF-8) is printed on standard output after that.
[[noreturn]] void Stop(int code, std::string farewell = {});

// The model, for drawing helpers and tests.
const Screen& CurrentScreen();
// Current attribute byte (text colour and background).
std::uint8_t CurrentAttr();
// Resets the model to a black screen, light grey on black, cursor at 1,1.
void ResetConsole();

// Thrown by `Stop`; caught only in `main` and in test harnesses. `what`
// says the code it ends with, for a stop that escaped them.
struct ProgramStop : std::exception {
  ProgramStop(int exitCode, std::string farewellText)
      : code(exitCode),
        farewell(std::move(farewellText)),
        said("program stopped with exit code " + std::to_string(exitCode)) {}
  const char* what() const noexcept override { return said.c_str(); }

  int code;
  std::string farewell;

 private:
  std::string said;
};

}  // namespace vsx
