#include "app/shell.h"

#include "app/about_box.h"
#include "app/command_loop.h"
#include "app/main_screen.h"
#include "app/working_file_commands.h"
#include "dos/resolved_path.h"
#include "state/main_screen_hooks.h"
#include "state/working_file.h"

namespace vsx {

void InstallShell() {
  InstallMainScreen(PaintMainScreen, PaintMenuArea);
}

void RunProgram() {
  RunProgramOn({});
}

void RunProgramOn(const std::string& hostFile) {
  InstallShell();
  ResetWorkingFile();
  DrawMainScreen();
  AboutBox();
  if (!hostFile.empty()) OpenWorkingFile(ResolveHost(hostFile));
  CommandLoop();
}

}  // namespace vsx
