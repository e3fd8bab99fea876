#include "app/shell.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/about_box.h"
#include "app/command_loop.h"
#include "app/main_screen.h"
#include "app/working_file_commands.h"
#include "console/colours.h"
#include "console/console.h"
#include "console/screen.h"
#include "dos/drive_lock.h"
#include "dos/resolved_path.h"
#include "state/main_screen_hooks.h"
#include "state/working_file.h"

namespace vsx {
namespace {

// The row below the main screen's banner, black on every screen that
// changes a locked file (the main screen and its boxes).
constexpr int kLockStatusRow = 25;

// Writes `text` across the status row in `colour` on `background`, leaving
// the colours and the cursor as they were; 79 columns, so that the last
// cell, which would scroll the screen, is never written.
void WriteStatusRow(std::string_view text, int colour, int background) {
  const Screen& screen = CurrentScreen();
  const int column = screen.cursorColumn;
  const int row = screen.cursorRow;
  const std::uint8_t attr = CurrentAttr();
  SetTextColour(colour);
  SetBackground(background);
  std::string line(text.substr(0, 79));
  line.resize(79, ' ');
  WriteAt(1, kLockStatusRow, line);
  SetTextColour(Foreground(attr) + (Blinking(attr) ? kBlink : 0));
  SetBackground(Background(attr));
  PlaceCursor(column, row);
  Present();
}

}  // namespace

Shell::Shell() : personal_(ReadPersonalInformation()), replaced_(InstallMainScreen(this)) {
  // A wait for another program's lock is told on the status row, in the
  // colours of the Decrypt File screen's status line, until the lock is
  // had.
  SetLockWaitNotice({[this](const std::string& dosPath) {
                       focusUnderNotice_ = DeclaredFocus();
                       DeclareFocus(1, kLockStatusRow);
                       WriteStatusRow(
                           "STATUS:  Waiting for another program to finish with " + dosPath,
                           kYellow, kRed);
                     },
                     [this] {
                       RestoreFocus(focusUnderNotice_);
                       WriteStatusRow("", kLightGrey, kBlack);
                     }});
}

Shell::~Shell() {
  SetLockWaitNotice({});
  InstallMainScreen(replaced_);
}

void Shell::Draw() {
  PaintMainScreen(personal_);
}

void Shell::RestoreMenuArea() {
  PaintMenuArea(personal_);
}

void Shell::PersonalDataChanged() {
  personal_ = ReadPersonalInformation();
}

void RunProgram() {
  RunProgramOn({});
}

void RunProgramOn(const std::string& hostFile) {
  Shell shell;
  ResetWorkingFile();
  DrawMainScreen();
  AboutBox();
  if (!hostFile.empty()) OpenWorkingFile(ResolveHost(hostFile));
  CommandLoop();
}

}  // namespace vsx
