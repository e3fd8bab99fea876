#include "app/shell.h"

#include "app/about_box.h"
#include "app/command_loop.h"
#include "app/main_screen.h"
#include "state/main_screen_hooks.h"
#include "state/working_file.h"

namespace vsx {

void InstallShell() {
  InstallMainScreen(PaintMainScreen, PaintMenuArea);
}

void RunProgram() {
  InstallShell();
  ResetWorkingFile();
  DrawMainScreen();
  AboutBox();
  CommandLoop();
}

}  // namespace vsx
