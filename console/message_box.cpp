/*
 * Writes the lines to the console one row apart, then waits for a key.
 */
#include "console/message_box.h"

#include "console/colours.h"
#include "console/console.h"

namespace vsx {

int TakeKey() {
  const int code = WaitAndReadKey();
  // Left queued, the scan code after a 0 would be read as a key of its own.
  if (code == 0) ReadKey();
  return code;
}

void ShowMessageBox(std::initializer_list<std::string_view> lines, int background, BoxKey key) {
  SetTextColour(kWhite);
  SetBackground(background);
  int row = 10;
  for (const std::string_view line : lines) WriteAt(20, row++, line);
  if (key == BoxKey::kTaken) {
    TakeKey();
  } else {
    WaitForKey();
  }
}

}  // namespace vsx
