// What the command-line mode writes: one result line per file on standard
// output, messages on standard error ("vsx128: FILE: why"), and a progress
// line on standard error while long work goes on, if it is a terminal.
// Every function may be called from any thread; lines never mix.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace vsx {

// A line (UTF-8, without its line end) to standard output.
void PrintResult(std::string_view line);
// "vsx128: SUBJECT: TEXT" to standard error, or "vsx128: TEXT" when the
// subject is empty. The subject is a name or a path, any bytes, shown
// through `ShownFile` (quoting.h); the text is UTF-8 and holds names only
// as `QuotedName` shows them.
void PrintMessage(std::string_view subject, std::string_view text);
// "vsx128: FILE: TEXT" for a file given to a command, which is named even
// when its name is empty: as ''.
void PrintFileMessage(std::string_view file, std::string_view text);

// While one lives, `PrintMessage` on its thread adds its line to `into` in
// place of writing it, so that work on many files at once can tell of each
// file in the order the files were given (`PrintHeldMessages`).
class MessageHold {
 public:
  explicit MessageHold(std::string& into);
  ~MessageHold();
  MessageHold(const MessageHold&) = delete;
  MessageHold& operator=(const MessageHold&) = delete;

 private:
  std::string* previous_;
};

// Writes the lines a `MessageHold` kept, as `PrintMessage` writes its own.
void PrintHeldMessages(std::string_view lines);

// The end of the command line's output: flushes and closes standard output
// and flushes standard error. Where a write to either failed (a full disk,
// a closed pipe), one line "vsx128: write error: WHY" goes to standard
// error (if it still can) and a `code` of success becomes
// `kExitOutputFailed`; any other code stays, the first failure of the
// work. Nothing may be printed afterwards.
int FinishOutput(int code);
// Standard output failed to take bytes written to it directly (a stream's
// body): `FinishOutput` reports it as it reports a result line that failed.
void NoteOutputFailed(int error);

// The progress of one call's work over `totalBytes` (-1: not known). Nothing shows during
// the first second, nor at all when standard error is not a terminal; the
// line is cleared by `EndProgress` and whenever a message is printed.
// Between, the line is redrawn on a beat of `kProgressRedraw`, by the first
// `AddProgress` after each beat: ten times a second while the work reports
// more often than that. With `drawn` false (--quiet) the line never shows,
// and nothing else changes.
inline constexpr auto kProgressRedraw = std::chrono::milliseconds(100);
void StartProgress(std::int64_t totalBytes, bool drawn = true);
void AddProgress(std::int64_t bytes);
// One more file worked on, which the line counts where the total is not
// known.
void CountProgressFile();
// Whether this call draws the progress line (standard error was a terminal
// when it started), so that each file need not ask the terminal again.
bool ProgressShown();
void EndProgress();

// The progress line for `done` of `total` bytes after `seconds`, e.g.
// "vsx128:  42%  420.0 MiB of 1000.0 MiB  210.0 MiB/s"; a total of -1 (a
// pipe's, or a list of files read as it comes, not known) gives
// "vsx128: 420.0 MiB  210.0 MiB/s", after the count of `files` done where
// there are any ("vsx128: 1200 files  420.0 MiB  210.0 MiB/s").
std::string ProgressLine(std::int64_t done, std::int64_t total, double seconds,
                         std::int64_t files = 0);

}  // namespace vsx
