// Runs one subcommand's work for each FILE argument, on a few threads. A
// file's failure (a refusal, or a run-time error of the file layer, which
// ends only that file's work) is reported and the others go on.
//
// Work that leaves a complete new file to be named (`FileOutcome::pending`)
// is done in groups: the runner names such files of many FILEs together
// (dos/group_commit.h) while the threads go on with the next ones, and a
// file's result stands only once its group is done.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dos/group_commit.h"
#include "dos/resolved_path.h"

namespace vsx {

// One FILE argument: as given, for messages and result lines, and the file
// it names, resolved once where the argument comes in. Standard input has
// no path.
struct FileArgument {
  std::string shown;
  ResolvedPath path;
  // A name of a list too long for any path: its length in bytes, with
  // `shown` only its start and no path, so that it is refused alone.
  std::optional<std::size_t> tooLong = {};
};

// Each of `files` as the file it names (ResolveHost: a host name is taken
// as it stands, whatever its bytes, so that a '\' or a leading "c:" in it
// are parts of the name and not a DOS path).
FileArgument ResolveFileArgument(const std::string& file);
std::vector<FileArgument> ResolveFileArguments(const std::vector<std::string>& files);

struct FileOutcome {
  FileOutcome() = default;
  FileOutcome(int exitCode, std::string resultLine, std::optional<CommitEntry> named = {})
      : code(exitCode), result(std::move(resultLine)), pending(std::move(named)) {}

  int code = 0;        // the exit code for this file
  std::string result;  // its result line, or empty
  // What it told on standard error, written just before its result (the
  // runner keeps it, so that messages come in the order of the files).
  std::string messages;
  // A new file the work made complete but left unnamed; the result holds
  // once it is named (its failure there replaces the result).
  std::optional<CommitEntry> pending;
  // The refusal that stands in for the result when the pending file's name
  // is found taken as it is given.
  std::function<FileOutcome()> ifTaken;
};

using FileWork = std::function<FileOutcome(const FileArgument& file)>;
using ResultSink = std::function<void(const std::string& result)>;
// Files of the same non-empty group (those that make a file of the same
// name) are worked on one after another, in their order, each after the
// file before it is named, so that the first one given makes the file and
// the others find its name taken, as they would one call at a time.
using FileGroup = std::function<std::string(const ResolvedPath& path)>;

// The files to work on, one after another, as they come (from a list that
// is never held whole).
class FileSource {
 public:
  virtual ~FileSource() = default;
  // The next file, resolved as it comes in, or nothing after the last. `waiting` is called
  // before the source waits for more to come (a pipe whose writer is
  // slower than the work), so that the work done meanwhile need not wait.
  // Called from one thread at a time.
  virtual std::optional<FileArgument> Next(const std::function<void()>& waiting) = 0;
  // How many files there are, where that is known before they are read.
  virtual std::optional<std::size_t> Count() const { return std::nullopt; }
};

// Files kept at most between the first one not done and the last one read,
// and the bytes of their names and of what they told: a slow file early in
// the list holds the results of those after it, which come in order, and
// reading stops there rather than keep them all.
inline constexpr std::size_t kWindowFiles = 4096;
inline constexpr std::size_t kWindowBytes = 2 << 20;

// Calls `work` for every file, at most `threads` at a time, and hands each
// non-empty result to `sink` in the order of the files, one at a time.
// Returns 0, or the code of the first file (in that order) that failed.
// The runner keeps only the files between the first one not done and the
// last one read, within the window above.
int RunForEachFile(FileSource& files, unsigned threads, const FileWork& work,
                   const ResultSink& sink, const FileGroup& group = {});
int RunForEachFile(const std::vector<FileArgument>& files, unsigned threads, const FileWork& work,
                   const ResultSink& sink, const FileGroup& group = {});

}  // namespace vsx
