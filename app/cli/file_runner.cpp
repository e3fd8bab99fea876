#include "app/cli/file_runner.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "app/cli/arguments.h"
#include "app/cli/exit_codes.h"
#include "app/cli/output.h"
#include "app/cli/texts.h"
#include "dos/run_time_error.h"

namespace vsx {
namespace {

FileOutcome RunOne(const std::string& shown, const FileWork& work) {
  try {
    return work(shown, ProgramPath(shown));
  } catch (const RunTimeError& failure) {
    // The file layer ends a menu command with this error; here it ends
    // only the work on this file.
    std::string line = failure.line;
    // "vsx128 decrypt --keep ifno x.VSX": a word meant as a command.
    if (failure.code == kDosFileNotFound && shown.find('/') == std::string::npos) {
      if (const std::string hint = MistypedCommandHint("", shown); !hint.empty()) {
        line += "; " + hint;
      }
    }
    PrintMessage(shown, line);
    return {failure.code, {}};
  }
}

// The files' indices in runs that must go one after another: each run the
// files of one group, in order of their first file.
std::vector<std::vector<std::size_t>> Runs(const std::vector<std::string>& files,
                                           const FileGroup& group) {
  std::vector<std::vector<std::size_t>> runs;
  std::map<std::string, std::size_t> runOfGroup;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string key = group ? group(files[i], ProgramPath(files[i])) : std::string();
    if (key.empty()) {
      runs.push_back({i});
      continue;
    }
    const auto [found, added] = runOfGroup.try_emplace(key, runs.size());
    if (added) runs.emplace_back();
    runs[found->second].push_back(i);
  }
  return runs;
}

}  // namespace

int RunForEachFile(const std::vector<std::string>& files, unsigned threads, const FileWork& work,
                   const ResultSink& sink, const FileGroup& group) {
  const std::vector<std::vector<std::size_t>> runs = Runs(files, group);
  std::vector<std::optional<FileOutcome>> outcomes(files.size());
  std::size_t nextToHand = 0;
  std::mutex lock;
  std::atomic<std::size_t> nextRun = 0;
  std::exception_ptr unexpected;

  const auto worker = [&] {
    for (;;) {
      const std::size_t r = nextRun++;
      if (r >= runs.size()) return;
      for (const std::size_t i : runs[r]) {
        FileOutcome outcome;
        try {
          outcome = RunOne(files[i], work);
        } catch (...) {
          // Not a file's failure but the program's: it goes on to the main
          // thread once the others are done.
          const std::lock_guard guard(lock);
          if (!unexpected) unexpected = std::current_exception();
          nextRun = runs.size();
          return;
        }
        const std::lock_guard guard(lock);
        outcomes[i] = std::move(outcome);
        for (; nextToHand < files.size() && outcomes[nextToHand]; ++nextToHand) {
          if (!outcomes[nextToHand]->result.empty()) sink(outcomes[nextToHand]->result);
        }
      }
    }
  };

  const unsigned count = std::max(
      1u, std::min(threads, static_cast<unsigned>(std::min<std::size_t>(runs.size(), 64))));
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < count; ++t) pool.emplace_back(worker);
  worker();
  for (std::thread& thread : pool) thread.join();
  if (unexpected) std::rethrow_exception(unexpected);

  for (const std::optional<FileOutcome>& outcome : outcomes) {
    if (outcome && outcome->code != kExitOk) return outcome->code;
  }
  return kExitOk;
}

}  // namespace vsx
