// Runs one subcommand's work for each FILE argument, on a few threads. A
// file's failure (a refusal, or a run-time error of the file layer, which
// ends only that file's work) is reported and the others go on.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vsx {

struct FileOutcome {
  int code = 0;        // the exit code for this file
  std::string result;  // its result line, or empty
};

// `shown` is the argument as given, for messages; `path` the DOS path.
using FileWork = std::function<FileOutcome(const std::string& shown, const std::string& path)>;
using ResultSink = std::function<void(const std::string& result)>;
// Files of the same non-empty group (those that make a file of the same
// name) are worked on one after another, in their order, so that the
// first one given makes the file and the others find its name taken, as
// they would one call at a time.
using FileGroup = std::function<std::string(const std::string& shown, const std::string& path)>;

// Calls `work` for every file, at most `threads` at a time, and hands each
// non-empty result to `sink` in the order of the files, one at a time.
// Returns 0, or the code of the first file (in that order) that failed.
int RunForEachFile(const std::vector<std::string>& files, unsigned threads, const FileWork& work,
                   const ResultSink& sink, const FileGroup& group = {});

}  // namespace vsx
