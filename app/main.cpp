// vsx128: picks the terminal back end, runs the program, and restores the
// terminal on every way out before the exit code is given.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "app/cli/command_line.h"
#include "app/maker.h"
#include "app/shell.h"
#include "console/backend.h"
#include "console/console.h"
#include "console/terminal_backend.h"
#include "dos/drive_setup.h"
#include "dos/run_time_error.h"

namespace {

constexpr char kUsage[] =
    "Usage: vsx128 [--help | --version]\n"
    "A full-screen program that encrypts files to the people in an address book\n"
    "and decrypts files sent to its user. It takes no other arguments; its keys\n"
    "and screens are described in the README.\n";

int RunOnTerminal() {
  vsx::TerminalBackend terminal;
  std::string error;
  if (!terminal.Open(error)) {
    std::fprintf(stderr, "vsx128: %s\n", error.c_str());
    return 2;
  }
  vsx::InstallConsoleBackend(&terminal);
  int code = 0;
  std::string farewell;
  std::string errorLine;
  try {
    vsx::PrepareDrive();
    vsx::RunProgram();
  } catch (const vsx::ProgramStop& stop) {
    code = stop.code;
    farewell = stop.farewell;
  } catch (const vsx::RunTimeError& failure) {
    code = failure.code;
    errorLine = failure.line;
  }
  terminal.Close();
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
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  if (vsx::WantsCommandLine(args)) return vsx::CommandLineMain(args);
  if (argc > 1) {
    const std::string_view arg = argv[1];
    if (argc == 2 && arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (argc == 2 && arg == "--version") {
      std::puts(("vsx128 " + vsx::kProductVersion.str()).c_str());
      return 0;
    }
    std::fputs(kUsage, stderr);
    return 2;
  }
  return RunOnTerminal();
}
