#include "cli/output/output.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "cli/output/exit_codes.h"
#include "cli/output/quoting.h"

namespace vsx {
namespace {

using Clock = std::chrono::steady_clock;

// A second of quiet first: most files are done before a line would help.
constexpr auto kQuietTime = std::chrono::seconds(1);

// Wider than any terminal's line the progress line is drawn on.
constexpr std::size_t kWidestLine = 512;

struct Progress {
  bool active = false;
  bool toTerminal = false;
  bool resultsToTerminal = false;  // standard output shows on a terminal too
  std::size_t columns = 0;         // the terminal's width, 0 when it says none
  std::int64_t total = 0;
  std::int64_t done = 0;
  std::int64_t files = 0;  // files done
  Clock::time_point start{};
  Clock::time_point nextDraw{};  // the next beat
};

// The state of the process's standard output and error, which every
// thread of a command-line run writes to: global, as the streams are. A
// run is the process: `FinishOutput` closes standard output at its end.
std::mutex outputLock;
// Where this thread's messages are kept, while a `MessageHold` lives.
thread_local std::string* heldMessages = nullptr;
// The first failure of a write to standard output (an errno), and whether
// a write to standard error failed. Guarded by the lock.
int resultsError = 0;
bool messagesFailed = false;
Progress progress;

// Characters of the progress line on the terminal now. Read by the signal
// handlers as well, so kept apart from the lock.
std::atomic<std::size_t> shownLength = 0;
// Set by SIGWINCH: the width is read again before the next line.
std::atomic<bool> resized = false;

// Global, as a signal handler can reach nothing else; set while a progress
// line is drawn on a terminal, and given back when it ends.
struct sigaction previousInterrupt, previousTerminate, previousResize;

// Blanks over the line work on any terminal, a dumb one included. Only
// write(2), which a signal handler may call.
void WriteBlanking(std::size_t length) {
  static const auto blanks = [] {
    std::array<char, kWidestLine> spaces;
    spaces.fill(' ');
    return spaces;
  }();
  if (write(STDERR_FILENO, "\r", 1) < 0) return;
  if (write(STDERR_FILENO, blanks.data(), std::min(length, blanks.size())) < 0) return;
  if (write(STDERR_FILENO, "\r", 1) < 0) return;
}

// Called with the lock held.
void ClearProgressLine() {
  const std::size_t length = shownLength.exchange(0);
  if (length == 0) return;
  std::fflush(stderr);
  WriteBlanking(length);
}

// Ctrl+C or a kill: the line goes, then the signal does what it did
// before, ending the program as it would have.
void ClearAndResignal(int signal) {
  WriteBlanking(shownLength.exchange(0));
  sigaction(signal, signal == SIGINT ? &previousInterrupt : &previousTerminate, nullptr);
  raise(signal);
}

void NoteResize(int) {
  resized = true;
}

std::size_t TerminalColumns() {
  struct winsize size {};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

void InstallHandlers() {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = ClearAndResignal;
  sigaction(SIGINT, &action, &previousInterrupt);
  sigaction(SIGTERM, &action, &previousTerminate);
  action.sa_handler = NoteResize;
  action.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &action, &previousResize);
}

void RestoreHandlers() {
  sigaction(SIGINT, &previousInterrupt, nullptr);
  sigaction(SIGTERM, &previousTerminate, nullptr);
  sigaction(SIGWINCH, &previousResize, nullptr);
}

std::string Amount(std::int64_t bytes) {
  char text[32];
  constexpr double kMiB = 1024.0 * 1024.0;
  std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(bytes) / kMiB);
  return text;
}

}  // namespace

std::string ProgressLine(std::int64_t done, std::int64_t total, double seconds,
                         std::int64_t files) {
  const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0.0;
  const std::string speed = Amount(static_cast<std::int64_t>(rate)) + "/s";
  if (total < 0) {
    const std::string count =
        files > 0 ? std::to_string(files) + (files == 1 ? " file  " : " files  ") : "";
    return "vsx128: " + count + Amount(done) + "  " + speed;
  }
  const int percent = total > 0 ? static_cast<int>(done * 100 / total) : 100;
  char text[32];
  std::snprintf(text, sizeof text, "vsx128: %3d%%  ", percent);
  return text + Amount(done) + " of " + Amount(total) + "  " + speed;
}

void PrintResult(std::string_view line) {
  const std::lock_guard lock(outputLock);
  if (progress.resultsToTerminal) ClearProgressLine();
  // After a failure nothing more is written: the rest would be lost as
  // well, and the failure is reported once, at the end.
  if (resultsError != 0) return;
  if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size() ||
      std::fputc('\n', stdout) == EOF || std::fflush(stdout) != 0) {
    resultsError = errno != 0 ? errno : EIO;
  }
}

namespace {

void PrintMessageLine(std::optional<std::string_view> subject, std::string_view text) {
  std::string line = "vsx128: ";
  if (subject) {
    line += ShownFile(*subject);
    line += ": ";
  }
  line += text;
  line += '\n';
  if (heldMessages != nullptr) {
    *heldMessages += line;
    return;
  }
  PrintHeldMessages(line);
}

}  // namespace

void PrintMessage(std::string_view subject, std::string_view text) {
  PrintMessageLine(subject.empty() ? std::nullopt : std::optional(subject), text);
}

void PrintFileMessage(std::string_view file, std::string_view text) {
  PrintMessageLine(file, text);
}

MessageHold::MessageHold(std::string& into) : previous_(std::exchange(heldMessages, &into)) {}

MessageHold::~MessageHold() {
  heldMessages = previous_;
}

void PrintHeldMessages(std::string_view lines) {
  if (lines.empty()) return;
  const std::lock_guard lock(outputLock);
  ClearProgressLine();
  // Written whole: a NUL in a refused user name must not end the line.
  if (std::fwrite(lines.data(), 1, lines.size(), stderr) != lines.size() ||
      std::fflush(stderr) != 0) {
    messagesFailed = true;
  }
}

void NoteOutputFailed(int error) {
  const std::lock_guard lock(outputLock);
  if (resultsError == 0) resultsError = error;
}

int FinishOutput(int code) {
  int error = 0;
  bool messages = false;
  {
    const std::lock_guard lock(outputLock);
    errno = 0;
    if (resultsError == 0 && (std::fflush(stdout) != 0 || std::ferror(stdout) != 0)) {
      resultsError = errno != 0 ? errno : EIO;
    }
    // A close reports what some file systems find only then (a full quota
    // on a network file system).
    if (std::fclose(stdout) != 0 && resultsError == 0) resultsError = errno != 0 ? errno : EIO;
    error = resultsError;
  }
  if (error != 0) PrintMessage("", std::string("write error: ") + std::strerror(error));
  {
    const std::lock_guard lock(outputLock);
    messages = messagesFailed || std::fflush(stderr) != 0 || std::ferror(stderr) != 0;
  }
  if ((error != 0 || messages) && code == kExitOk) return kExitOutputFailed;
  return code;
}

void StartProgress(std::int64_t totalBytes, bool drawn) {
  const std::lock_guard lock(outputLock);
  progress = Progress{};
  progress.active = true;
  progress.toTerminal = drawn && isatty(STDERR_FILENO) == 1;
  progress.resultsToTerminal = progress.toTerminal && isatty(STDOUT_FILENO) == 1;
  progress.columns = progress.toTerminal ? TerminalColumns() : 0;
  progress.total = totalBytes;
  progress.start = Clock::now();
  progress.nextDraw = progress.start + kQuietTime;
  if (progress.toTerminal) InstallHandlers();
}

bool ProgressShown() {
  const std::lock_guard lock(outputLock);
  return progress.active && progress.toTerminal;
}

void AddProgress(std::int64_t bytes) {
  const std::lock_guard lock(outputLock);
  if (!progress.active) return;
  progress.done += bytes;
  if (!progress.toTerminal) return;
  const Clock::time_point now = Clock::now();
  if (now < progress.nextDraw) return;
  // The next beat is counted from this one, not from now, so that the wait
  // for the report after a beat does not add up; after a stall of a beat
  // or more (a slow disk, a pipe that waits) it starts again from now.
  progress.nextDraw += kProgressRedraw;
  if (progress.nextDraw <= now) progress.nextDraw = now + kProgressRedraw;
  if (resized.exchange(false)) progress.columns = TerminalColumns();
  const double seconds = std::chrono::duration<double>(now - progress.start).count();
  std::string line = ProgressLine(progress.done, progress.total, seconds, progress.files);
  // One column short of the width: a line that reaches the last column
  // makes some terminals wrap, and every redraw would add a line.
  const std::size_t fits =
      std::min(progress.columns > 0 ? progress.columns - 1 : kWidestLine, kWidestLine - 1);
  if (line.size() > fits) line.resize(fits);
  // After a narrowing, what was drawn wider is blanked only as far as the
  // line now reaches.
  const std::size_t previous = std::min(shownLength.load(), fits);
  std::string shown = "\r" + line;
  if (line.size() < previous) shown.append(previous - line.size(), ' ');
  // Counted before it is written, so that a signal that comes during the
  // write blanks it all.
  shownLength = std::max(line.size(), previous);
  std::fputs(shown.c_str(), stderr);
  std::fflush(stderr);
}

void CountProgressFile() {
  const std::lock_guard lock(outputLock);
  if (progress.active) ++progress.files;
}

void EndProgress() {
  const std::lock_guard lock(outputLock);
  ClearProgressLine();
  if (progress.toTerminal) RestoreHandlers();
  progress.active = false;
}

}  // namespace vsx
