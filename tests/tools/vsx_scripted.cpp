// vsx_scripted: runs the whole program, or one command, on the scripted
// console in this process, for tests that need a real process around it
// (system call faults, signals, size limits, other users).
//
//   vsx_scripted --drive DIR [--cwd DIR] [--open PATH] [--command WORD]
//                [--screen FILE] [--] KEY...
//
// KEY is text, typed as its characters (UTF-8, turned into CP437), or one
// of @Enter @Esc @Bksp @Tab @Up @Down @Left @Right @AltF @AltK @AltE @AltH,
// or @N for the key code N (0-255); @@ types a lone '@'.
//
// Without --command the program starts as it does on a terminal (About box,
// then the command loop). --command runs the handler of one command word
// ("encrypt file", ...) over the main screen, with the file of --open as
// the working file, and ends with 0 when the handler returns.
//
// Exit code: the program's own (1 after a normal end, the run-time error
// number after a failed file operation, whose line goes to standard error);
// 0 when a --command handler returned; 90 when the keys ran out while the
// program waited for one (the screen goes to standard error); 2 for a bad
// command line. --screen writes the last screen (UTF-8) on every way out.
// Like the program, the tool first removes the work files that a killed run
// left in C:\ and C:\vsx10; --start-only ends after that, with 0.
//
//   vsx_scripted --drive DIR [--cwd DIR] --cli SUBCOMMAND...
//
// runs the command-line mode on that drive (everything after --cli is its
// arguments) and ends with its exit code.
//
//   vsx_scripted --drive DIR --key-pair
//
// checks that the personal data file's key and the private key file belong
// together: exit 0 when they do, 1 when not.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_loop.h"
#include "app/shell.h"
#include "cli/command_line.h"
#include "console/backend.h"
#include "console/console.h"
#include "console/scripted_backend.h"
#include "cp437/cp437.h"
#include "dos/dos_path.h"
#include "dos/run_time_error.h"
#include "dos/work_files.h"
#include "keys/data/key_derivation.h"
#include "keys/data/key_pair.h"
#include "keys/data/personal_data_file.h"
#include "keys/data/private_key_file.h"
#include "state/main_screen_hooks.h"
#include "state/working_file.h"
#include "tests/reset/program_reset.h"

namespace {

constexpr int kExhausted = 90;
constexpr int kUsage = 2;

struct NamedKey {
  std::string_view name;
  int code;      // a plain key code, or
  int scanCode;  // an extended key's scan code (code 0)
};

constexpr NamedKey kNamedKeys[] = {
    {"Enter", vsx::kKeyEnter, -1},    {"Esc", vsx::kKeyEsc, -1},
    {"Bksp", vsx::kKeyBackspace, -1}, {"Tab", 9, -1},
    {"Up", 0, vsx::kScanUp},          {"Down", 0, vsx::kScanDown},
    {"Left", 0, vsx::kScanLeft},      {"Right", 0, vsx::kScanRight},
    {"AltF", 0, vsx::kScanAltF},      {"AltK", 0, vsx::kScanAltK},
    {"AltE", 0, vsx::kScanAltE},      {"AltH", 0, vsx::kScanAltH},
};

bool QueueKey(vsx::ScriptedBackend& script, std::string_view token) {
  if (token.empty() || token[0] != '@') {
    script.PushText(vsx::Utf8ToCp437(token));
    return true;
  }
  const std::string_view name = token.substr(1);
  if (name == "@") {
    script.PushKey('@');
    return true;
  }
  for (const NamedKey& key : kNamedKeys) {
    if (key.name != name) continue;
    if (key.scanCode >= 0) {
      script.PushExtended(key.scanCode);
    } else {
      script.PushKey(key.code);
    }
    return true;
  }
  if (name.empty() || name.size() > 3) return false;
  int code = 0;
  for (const char c : name) {
    if (c < '0' || c > '9') return false;
    code = code * 10 + (c - '0');
  }
  if (code > 255) return false;
  script.PushKey(code);
  return true;
}

void WriteScreen(const std::string& path) {
  if (path.empty()) return;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << vsx::ScreenText(vsx::CurrentScreen()) << '\n';
}

int CheckKeyPair() {
  try {
    const bool match =
        vsx::UndoKeyDerivation(vsx::ReadPrivateKeyFile(vsx::Resolve(vsx::kPrivateKeyPath))) ==
        vsx::ReadSenderData(vsx::Resolve(vsx::kPersonalDataPath)).publicKey;
    std::puts(match ? "key pair: match" : "key pair: mismatch");
    return match ? 0 : 1;
  } catch (const vsx::RunTimeError& failure) {
    std::fprintf(stderr, "%s\n", failure.line.c_str());
    return failure.code;
  }
}

int Usage(const char* why) {
  std::fprintf(stderr, "vsx_scripted: %s\n", why);
  return kUsage;
}

}  // namespace

int main(int argc, char** argv) {
  std::string drive;
  std::string cwd;
  std::string open;
  std::string command;
  std::string screenFile;
  bool keyPair = false;
  bool startOnly = false;
  bool commandLine = false;
  vsx::ScriptedBackend script;
  int i = 1;
  for (; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool takesValue = arg == "--drive" || arg == "--cwd" || arg == "--open" ||
                            arg == "--command" || arg == "--screen";
    if (arg == "--start-only") {
      startOnly = true;
      continue;
    }
    if (arg == "--key-pair") {
      keyPair = true;
      continue;
    }
    if (arg == "--") {
      ++i;
      break;
    }
    if (arg == "--cli") {
      commandLine = true;
      ++i;
      break;
    }
    if (!takesValue) break;
    if (i + 1 >= argc) return Usage("an option lacks its value");
    const std::string value = argv[++i];
    if (arg == "--drive") drive = value;
    if (arg == "--cwd") cwd = value;
    if (arg == "--open") open = value;
    if (arg == "--command") command = value;
    if (arg == "--screen") screenFile = value;
  }
  const std::vector<std::string_view> cliArgs(argv + i, argv + argc);
  for (; i < argc && !commandLine; ++i) {
    if (!QueueKey(script, argv[i])) return Usage("a key token is not known");
  }
  if (drive.empty()) return Usage("--drive is required");
  if (keyPair) {
    vsx::SetDriveRoot(drive);
    return CheckKeyPair();
  }

  vsx::CommandHandler handler = nullptr;
  if (!command.empty()) {
    handler = vsx::HandlerOfWord(command);
    if (handler == nullptr) return Usage("no such command word");
  }
  if (!cwd.empty() && chdir(cwd.c_str()) != 0) return Usage("cannot enter the --cwd folder");

  // As the program itself does: a size limit is a write error.
  std::signal(SIGXFSZ, SIG_IGN);
  vsx::SetDriveRoot(drive);
  vsx::FinishCutKeyPairSwitch();
  vsx::RemoveLeftoverWorkFiles();
  if (startOnly) return 0;
  if (commandLine) return vsx::RunCommandLine(cliArgs);
  vsx::InstallConsoleBackend(&script);
  vsx::ResetConsole();

  int code = 0;
  try {
    if (handler == nullptr) vsx::RunProgram();
    vsx::ResetProgramState();
    const vsx::Shell shell;
    if (!open.empty()) {
      vsx::MarkWorkingFileOpen(vsx::Resolve(vsx::Utf8ToCp437(open)));
    }
    vsx::DrawMainScreen();
    handler();
  } catch (const vsx::ProgramStop& stop) {
    code = stop.code;
    std::fputs(stop.farewell.c_str(), stdout);
  } catch (const vsx::RunTimeError& failure) {
    code = failure.code;
    std::fprintf(stderr, "%s\n", failure.line.c_str());
  } catch (const vsx::ScriptExhausted& exhausted) {
    code = kExhausted;
    std::fprintf(stderr, "%s\n", exhausted.what());
  }
  WriteScreen(screenFile);
  vsx::InstallConsoleBackend(nullptr);
  // The working file after the run, for checks of what a command changed.
  if (handler != nullptr) {
    std::printf("working file: %s\n",
                vsx::Cp437ToUtf8(vsx::WorkingFile.file.dos.ForScreen()).c_str());
  }
  return code;
}
