#include "cli/command_line.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>

#include "cli/args/arguments.h"
#include "cli/book/book_commands.h"
#include "cli/files/file_commands.h"
#include "cli/output/exit_codes.h"
#include "cli/output/output.h"
#include "cli/output/quoting.h"
#include "cp437/cp437.h"
#include "dos/drive_lock.h"
#include "dos/drive_setup.h"
#include "dos/run_time_error.h"
#include "keys/data/key_pair.h"

namespace vsx {
namespace {

// A standard stream that was closed (as a careless cron line or a daemon
// leaves it) would otherwise become the descriptor of the next file opened,
// and a message meant for it could land in a user's file. Whether standard
// output was one of them.
bool OpenClosedStandardStreams() {
  bool outputClosed = false;
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    outputClosed = outputClosed || fd == STDOUT_FILENO;
    const int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened != fd && opened >= 0) close(opened);
  }
  return outputClosed;
}

// Whether what the command is for is to write standard output (a listing,
// a key, a stream), so that with standard output closed it would do its
// work for nothing and end as if it had been delivered.
bool WorkIsStandardOutput(const Invocation& invocation) {
  switch (invocation.subcommand) {
    case Subcommand::kKey:
    case Subcommand::kBook:
    case Subcommand::kBookExport:
    case Subcommand::kInfo:
    case Subcommand::kHelp:
      return true;
    case Subcommand::kEncrypt:
    case Subcommand::kDecrypt:
      return invocation.output == "-";
    default:
      return false;
  }
}

// Whether the command changes what drive C: holds (the key pair, the
// book), so that the drive's folders are made where they are missing; the
// others only read it, and make nothing there.
bool ChangesDrive(const Invocation& invocation) {
  switch (invocation.subcommand) {
    case Subcommand::kKeyNew:
    case Subcommand::kKeyRestore:
    case Subcommand::kBookAdd:
    case Subcommand::kBookDelete:
    case Subcommand::kBookImport:
      return true;
    default:
      return false;
  }
}

int Dispatch(const Invocation& invocation) {
  switch (invocation.subcommand) {
    case Subcommand::kKey:
      return ShowOwnKey();
    case Subcommand::kKeyNew:
      return MakeNewKey(invocation);
    case Subcommand::kKeyRestore:
      return RestoreKey(invocation);
    case Subcommand::kBook:
      return ListBook(invocation);
    case Subcommand::kBookAdd:
      return AddToBook(invocation);
    case Subcommand::kBookDelete:
      return DeleteFromBook(invocation);
    case Subcommand::kBookCheck:
      return CheckBook();
    case Subcommand::kBookExport:
      return ExportBook(invocation);
    case Subcommand::kBookImport:
      return ImportBook(invocation);
    case Subcommand::kInfo:
      return ShowInfo(invocation);
    case Subcommand::kEncrypt:
      return EncryptFiles(invocation);
    case Subcommand::kDecrypt:
      return DecryptFiles(invocation);
    case Subcommand::kHelp:
      break;
  }
  std::string usage = CommandSynopsis(invocation.helpFor);
  usage.pop_back();  // PrintResult ends the last line
  PrintResult("Usage:");
  PrintResult(usage);
  return kExitOk;
}

int RefuseClosedOutput() {
  PrintMessage("",
               "standard output is closed, and this command's work is to write it; "
               "nothing was done");
  return FinishOutput(kExitOutputFailed);
}

// Runs `step`, part of a command's work, and tells a failure that ends it:
// a file that cannot be locked, with an exit code of its own, or any other
// run-time error's line. No terminal was taken, so there is none to give
// back: the message is all there is to do.
int Reported(const std::function<int()>& step) {
  try {
    return step();
  } catch (const LockRefused& refusal) {
    PrintMessage("", ShownDrivePath(Cp437ToUtf8(refusal.path)) +
                         ": cannot be locked against other programs, so it was not changed: " +
                         refusal.reason);
    return kExitNoLock;
  } catch (const RunTimeError& failure) {
    PrintMessage("", ShownErrorLine(failure));
    return failure.code;
  }
}

// Runs the command line read, or tells why it is bad.
int RunInvocation(const std::optional<Invocation>& invocation, const std::string& problem) {
  // A wait of more than a moment for another program's lock is told, so
  // that a command that seems to hang says why.
  SetLockWaitNotice({[](const std::string& dosPath) {
                       // The drive's path among the words, as every message
                       // about the book shows it.
                       PrintMessage("", ShownDrivePath(Cp437ToUtf8(dosPath)) +
                                            ": another program holds its lock; still waiting "
                                            "for it");
                     },
                     {}});
  if (!invocation) {
    PrintMessage("", problem + " (see vsx128 --help)");
    return kExitBadCommandLine;
  }
  return Reported([&invocation] { return Dispatch(*invocation); });
}

}  // namespace

int RunCommandLine(std::span<const std::string_view> args) {
  const Refusable<Invocation> parsed = ParseCommandLine(args, isatty(STDIN_FILENO) == 1);
  if (!parsed) return RunInvocation(std::nullopt, parsed.Why());
  return RunInvocation(*parsed, {});
}

int PrintProgramText(std::string_view text) {
  if (OpenClosedStandardStreams()) return RefuseClosedOutput();
  // Through the results' writer, which keeps the cause of a failed write:
  // a text longer than stdout's buffer fails inside the call.
  if (text.ends_with('\n')) text.remove_suffix(1);
  PrintResult(text);
  return FinishOutput(kExitOk);
}

int CommandLineMain(const ProgramArguments& given) {
  const std::optional<Invocation>& invocation = given.invocation;
  if (OpenClosedStandardStreams() && invocation && WorkIsStandardOutput(*invocation)) {
    return RefuseClosedOutput();
  }
  // A bad command line and --help need no drive C:.
  if (invocation && invocation->subcommand != Subcommand::kHelp) {
    const int prepared = Reported([&invocation] {
      PrepareDrive(FinishCutKeyPairSwitch,
                   ChangesDrive(*invocation) ? DriveUse::kChange : DriveUse::kRead);
      return kExitOk;
    });
    if (prepared != kExitOk) return FinishOutput(prepared);
  }
  return FinishOutput(RunInvocation(invocation, given.problem));
}

}  // namespace vsx
