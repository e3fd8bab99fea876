// vsx128: picks the terminal back end, runs the program, and restores the
// terminal on every way out before the exit code is given.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/product_name.h"
#include "app/shell.h"
#include "cli/args/program_arguments.h"
#include "cli/command_line.h"
#include "cli/output/exit_codes.h"
#include "console/backend.h"
#include "console/console.h"
#include "console/terminal_backend.h"
#include "dos/drive_setup.h"
#include "dos/run_time_error.h"
#include "keys/data/key_pair.h"

namespace {

// Runs the full-screen program and turns the way it ended into an exit code. Both texts are kept
// in variables until the terminal is closed, because what is written earlier would land on the
// program's screen.
int RunOnTerminal(const std::string& startFile) {
  vsx::TerminalBackend terminal;
  if (const vsx::Refusable<vsx::Done> opened = terminal.Open(); !opened) {
    std::fprintf(stderr, "vsx128: %s\n", opened.Why().c_str());
    // Nothing is installed yet, so there is nothing to undo.
    return vsx::kExitNoTerminal;
  }
  vsx::InstallConsoleBackend(&terminal);
  int code = 0;
  std::string farewell;
  std::string errorLine;
  try {
    // Inside the try, so that a run-time error while preparing the drive also closes the terminal
    // before it is reported.
    vsx::PrepareDrive(vsx::FinishCutKeyPairSwitch);
    vsx::RunProgramOn(startFile);
  } catch (const vsx::ProgramStop& stop) {
    // A normal exit comes this way too: ExitProgram stops with code 1 and its exit line as the
    // farewell.
    code = stop.code;
    farewell = stop.farewell;
  } catch (const vsx::RunTimeError& failure) {
    code = failure.code;
    errorLine = failure.line;
  }
  terminal.Close();
  // The console holds a pointer to the local `terminal`, which must not outlive this function.
  vsx::InstallConsoleBackend(nullptr);
  if (!farewell.empty()) std::fputs(farewell.c_str(), stdout);
  if (!errorLine.empty()) std::fprintf(stderr, "%s\n", errorLine.c_str());
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  // A file-size limit must be a write error that the program reports, not a
  // signal that leaves the terminal raw.
  std::signal(SIGXFSZ, SIG_IGN);
  // These views point into argv, which lasts as long as the program.
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  const vsx::ProgramArguments given = vsx::ParseProgramArguments(args, isatty(STDIN_FILENO) == 1);
  // Every action but kScreens returns from inside the switch, so help, version, errors and
  // subcommands never open the full-screen terminal.
  switch (given.action) {
    case vsx::ProgramAction::kHelp:
      return vsx::PrintProgramText(vsx::UsageText());
    case vsx::ProgramAction::kVersion:
      return vsx::PrintProgramText("vsx128 " + vsx::kProductVersion.str());
    case vsx::ProgramAction::kBad:
      std::fprintf(stderr, "vsx128: %s (see vsx128 --help)\n", given.problem.c_str());
      return vsx::kExitBadCommandLine;
    case vsx::ProgramAction::kSubcommand:
      return vsx::CommandLineMain(given);
    case vsx::ProgramAction::kScreens:
      break;
  }
  // Set before the first screen is drawn. getenv gives null when the variable is not set, and that
  // is passed on as it is.
  vsx::SetCursorOnFocus(vsx::ScreenReaderWanted(given, std::getenv(vsx::kScreenReaderVariable)));
  return RunOnTerminal(given.file);
}
