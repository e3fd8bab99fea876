/*
 * Writes results to standard output, and messages and a progress line to standard error, all under
 * one lock so that lines from several threads do not mix. StartProgress resets the shared state,
 * AddProgress counts bytes and now and then redraws the line, and EndProgress wipes it. A message
 * wipes the line first, and a later AddProgress draws it again.
 */
#include "app/cli/output.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>

namespace vsx {
namespace {

using Clock = std::chrono::steady_clock;

// A second of quiet first: most files are done before a line would help.
constexpr auto kQuietTime = std::chrono::seconds(1);
// Redrawn at most this often, so that many threads cost the terminal little.
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

struct Progress {
  bool active = false;
  bool toTerminal = false;
  std::int64_t total = 0;
  std::int64_t done = 0;
  Clock::time_point start{};
  Clock::time_point lastDrawn{};
  std::size_t shownLength = 0;  // characters of the line on the terminal now
};

// Guards `progress` and both streams. It is not recursive, so a helper called with it held must
// not take it again.
std::mutex outputLock;
Progress progress;

// Called with the lock held. Blanks over the line work on any terminal, a
// dumb one included.
void ClearProgressLine() {
  if (progress.shownLength == 0) return;
  std::string blank = "\r";
  blank.append(progress.shownLength, ' ');
  blank += "\r";
  std::fputs(blank.c_str(), stderr);
  std::fflush(stderr);
  progress.shownLength = 0;
}

// 1572864 bytes give "1.5 MiB".
std::string Amount(std::int64_t bytes) {
  char text[32];
  constexpr double kMiB = 1024.0 * 1024.0;
  std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(bytes) / kMiB);
  return text;
}

}  // namespace

std::string ProgressLine(std::int64_t done, std::int64_t total, double seconds) {
  const int percent = total > 0 ? static_cast<int>(done * 100 / total) : 100;
  const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0.0;
  char text[32];
  std::snprintf(text, sizeof text, "vsx128: %3d%%  ", percent);
  return text + Amount(done) + " of " + Amount(total) + "  " +
         Amount(static_cast<std::int64_t>(rate)) + "/s";
}

void PrintResult(std::string_view line) {
  const std::lock_guard lock(outputLock);
  // Written by length, since a string_view need not end in a null byte.
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void PrintMessage(std::string_view subject, std::string_view text) {
  std::string line = "vsx128: ";
  if (!subject.empty()) {
    line += subject;
    line += ": ";
  }
  line += text;
  line += '\n';
  const std::lock_guard lock(outputLock);
  ClearProgressLine();
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

void StartProgress(std::int64_t totalBytes) {
  const std::lock_guard lock(outputLock);
  progress = Progress{};
  progress.active = true;
  // When standard error goes to a file or pipe, bytes are still counted but no line is drawn.
  progress.toTerminal = isatty(STDERR_FILENO) == 1;
  progress.total = totalBytes;
  progress.start = Clock::now();
}

void AddProgress(std::int64_t bytes) {
  const std::lock_guard lock(outputLock);
  if (!progress.active) return;
  progress.done += bytes;
  if (!progress.toTerminal) return;
  const Clock::time_point now = Clock::now();
  // The bytes are already added above, so a skipped redraw loses nothing: the next one shows them.
  if (now - progress.start < kQuietTime || now - progress.lastDrawn < kRedrawInterval) return;
  progress.lastDrawn = now;
  const double seconds = std::chrono::duration<double>(now - progress.start).count();
  const std::string line = ProgressLine(progress.done, progress.total, seconds);
  const std::size_t previous = progress.shownLength;
  std::string shown = "\r" + line;
  // A shorter line would leave the tail of the old one: 44 characters over 46 need 2 blanks.
  if (line.size() < previous) shown.append(previous - line.size(), ' ');
  std::fputs(shown.c_str(), stderr);
  std::fflush(stderr);
  // The padding counts as shown, so a later wipe covers the widest line drawn.
  progress.shownLength = std::max(line.size(), previous);
}

void EndProgress() {
  const std::lock_guard lock(outputLock);
  ClearProgressLine();
  // From here AddProgress does nothing until the next StartProgress.
  progress.active = false;
}

}  // namespace vsx
