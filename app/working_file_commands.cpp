#include "app/working_file_commands.h"

#include <string>

#include "console/colours.h"
#include "console/console.h"
#include "console/message_box.h"
#include "cp437/cp437.h"
#include "dos/dos_path.h"
#include "dos/typed_paths.h"
#include "state/main_screen_hooks.h"
#include "state/working_file.h"

namespace vsx {

void OpenFileCommand() {
  RestoreMenuArea();
  SetTextColour(kWhite);
  SetBackground(kRed);
  constexpr auto kFieldRow = "║ drive:\\path\\file:                                        ║"_cp;
  WriteRows(10, 10,
            {"╔════ Open a file to encrypt/decrypt/examine ══════════════╗"_cp, kFieldRow,
             "╚══════════════════════════════════════════════════════════╝"_cp});

  PlaceCursor(30, 11);
  std::string typed;
  ReadLine(typed, kReadLineLimit, CompletePath, FieldWidth(10, kFieldRow, 30));
  OpenWorkingFile(Resolve(ExpandHome(typed)));
}

void OpenWorkingFile(const ResolvedPath& path) {
  if (FileExists(path)) {
    MarkWorkingFileOpen(path);
    DrawMainScreen();
    return;
  }
  // A name that was not found leaves the earlier working file as it was, so
  // no later command acts on a path that does not exist.
  PlaceCursor(25, 13);
  ToneOn(700);
  Delay(200);
  ToneOff();
  Write("--->  FILE NOT FOUND  <---"_cp);
  DeclareFocus(25, 13);
  Delay(1000);
  DrawMainScreen();
}

void CloseFileCommand() {
  WorkingFile.statisticsShown = 0;
  WorkingFile.openFlag = OpenFlag::kNo;
  DrawMainScreen();
  WorkingFile.file = WorkingFileRecord{}.file;
}

}  // namespace vsx
