#include "cli/file_runner.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "cli/arguments.h"
#include "cli/exit_codes.h"
#include "cli/output.h"
#include "cli/quoting.h"
#include "dos/resolved_path.h"
#include "dos/run_time_error.h"

namespace vsx {
namespace {

// Files named together at most: enough that a group's few syncs cost
// little beside its files' own work.
constexpr std::size_t kLargestGroup = 1024;
// Descriptors a file holds while it waits for its name (the file, its
// folder, the file it was made from), and those kept for everything else.
constexpr rlim_t kDescriptorsPerFile = 3;
constexpr rlim_t kOtherDescriptors = 64;

FileOutcome WorkOn(const FileArgument& file, const FileWork& work) {
  const std::string& shown = file.shown;
  try {
    return work(file);
  } catch (const RunTimeError& failure) {
    // The file layer ends a menu command with this error; here it ends
    // only the work on this file.
    std::string line = ShownErrorLine(failure);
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

// The work on one file, what it tells on standard error kept with its
// outcome, to be written in the order of the files.
FileOutcome RunOne(const FileArgument& file, const FileWork& work) {
  std::string messages;
  std::optional<FileOutcome> outcome;
  try {
    const MessageHold hold(messages);
    outcome = WorkOn(file, work);
  } catch (...) {
    // The program's own failure: what the file told goes before it.
    PrintHeldMessages(messages);
    throw;
  }
  outcome->messages = std::move(messages);
  return std::move(*outcome);
}

// Files that must go one after another (those of one group, in order):
// for each file, the next of its group or `kNoNext`. Only the first of each
// group may start at once.
constexpr std::size_t kNoNext = static_cast<std::size_t>(-1);

std::vector<std::size_t> NextOfGroup(const std::vector<FileArgument>& files,
                                     const FileGroup& group) {
  std::vector<std::size_t> next(files.size(), kNoNext);
  if (!group) return next;
  std::map<std::string, std::size_t> lastOfGroup;
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::string key = group(files[i].path);
    if (key.empty()) continue;
    const auto [found, added] = lastOfGroup.try_emplace(std::move(key), i);
    if (!added) next[std::exchange(found->second, i)] = i;
  }
  return next;
}

// A group being filled and one being named may wait at once, each file
// holding its descriptors.
constexpr rlim_t DescriptorsFor(std::size_t group) {
  return 2 * kDescriptorsPerFile * group + kOtherDescriptors;
}

// The soft limit on open descriptors is often far below the hard one
// (1024 beside a million): it is raised as far as the largest group needs,
// where the hard limit allows, so that groups are not cut small for no
// reason. The program uses no call that a high descriptor would break.
void RaiseDescriptorLimit() {
  struct rlimit limit;
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  const rlim_t wanted = DescriptorsFor(kLargestGroup);
  if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= wanted) return;
  limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, limit.rlim_max);
  setrlimit(RLIMIT_NOFILE, &limit);
}

std::size_t LargestGroup() {
  struct rlimit limit;
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
    return kLargestGroup;
  }
  const rlim_t spare = limit.rlim_cur > kOtherDescriptors ? limit.rlim_cur - kOtherDescriptors : 0;
  return std::clamp<std::size_t>(spare / (2 * kDescriptorsPerFile), 1, kLargestGroup);
}

// Makes the descriptor table as large as groups of `group` files need, while
// the process has one thread. The kernel grows the table as descriptors are
// opened, and in a process of several threads each growth waits for every
// processor to pass a quiescent point: with a group's thousands of
// descriptors, that wait took most of the time of 1000 small files.
void GrowDescriptorTable(std::size_t group) {
  const rlim_t highest = std::min<rlim_t>(DescriptorsFor(group), INT_MAX) - 1;
  for (const int source : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    const int fd = fcntl(source, F_DUPFD_CLOEXEC, static_cast<int>(highest));
    if (fd >= 0) {
      close(fd);
      return;
    }
  }
}

// The shared state of the threads and the naming, under `lock`.
class Schedule {
 public:
  Schedule(const std::vector<FileArgument>& files, const FileGroup& group, const FileWork& work,
           const ResultSink& sink, std::size_t largest)
      : files_(files),
        work_(work),
        sink_(sink),
        next_(NextOfGroup(files, group)),
        done_(files.size(), false),
        largest_(largest) {
    std::vector<bool> follows(files.size(), false);
    for (const std::size_t n : next_) {
      if (n != kNoNext) follows[n] = true;
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
      if (!follows[i]) ready_.push_back(i);
    }
  }

  // A thread's loop: names the group being filled once it is full or
  // nothing else can join it, or else starts the next file that may start,
  // until every file is done.
  void Work() {
    std::unique_lock guard(lock_);
    for (;;) {
      changed_.wait(guard, [&] { return finished_ || MayName() || MayStart(); });
      if (finished_) return;
      if (MayName()) {
        if (!NameGroup(guard)) return;
      } else if (!WorkOnNext(guard)) {
        return;
      }
      if (working_ == 0 && ready_.empty() && filling_.empty() && !naming_) finished_ = true;
      changed_.notify_all();
    }
  }

  std::exception_ptr Unexpected() const { return unexpected_; }

  // What the program had to say of the files done by then, once every
  // thread has stopped: after the program's own failure, the files after
  // the first one not done are not waited for.
  void HandTheRest() {
    for (const auto& [i, told] : unhanded_) Hand(told);
    unhanded_.clear();
  }

  int Code() const { return firstFailure_ ? firstFailure_->second : kExitOk; }

 private:
  bool MayStart() const { return !ready_.empty() && filling_.size() < largest_; }
  bool MayName() const {
    return !naming_ && !filling_.empty() &&
           (filling_.size() >= largest_ || (working_ == 0 && ready_.empty()));
  }

  // The program's own failure, not a file's: it goes on to the main thread
  // once every thread has stopped, and nothing waiting is named.
  bool Abandon(std::unique_lock<std::mutex>& guard) {
    if (!guard.owns_lock()) guard.lock();
    if (!unexpected_) unexpected_ = std::current_exception();
    finished_ = true;
    changed_.notify_all();
    return false;
  }

  bool WorkOnNext(std::unique_lock<std::mutex>& guard) {
    const std::size_t i = ready_.front();
    ready_.pop_front();
    ++working_;
    guard.unlock();
    std::optional<FileOutcome> outcome;
    try {
      outcome = RunOne(files_[i], work_);
    } catch (...) {
      return Abandon(guard);
    }
    guard.lock();
    --working_;
    if (outcome->pending) {
      filling_.push_back(i);
      entries_.push_back(std::move(*outcome->pending));
      outcome->pending.reset();
      held_.push_back(std::move(*outcome));
    } else {
      Settle(i, std::move(*outcome));
    }
    return true;
  }

  // One group at a time, while the other threads go on filling the next.
  bool NameGroup(std::unique_lock<std::mutex>& guard) {
    naming_ = true;
    std::vector<std::size_t> group = std::exchange(filling_, {});
    std::vector<CommitEntry> entries = std::exchange(entries_, {});
    std::vector<FileOutcome> held = std::exchange(held_, {});
    changed_.notify_all();
    guard.unlock();
    try {
      CommitTogether(entries);
    } catch (...) {
      return Abandon(guard);
    }
    guard.lock();
    naming_ = false;
    for (std::size_t k = 0; k < group.size(); ++k) {
      const std::size_t i = group[k];
      FileOutcome outcome = std::move(held[k]);
      std::string messages = std::move(outcome.messages);
      {
        const MessageHold hold(messages);
        if (entries[k].failure) {
          PrintMessage(files_[i].shown, entries[k].failure->line);
          outcome = {entries[k].failure->code, {}};
        } else if (entries[k].taken) {
          outcome = outcome.ifTaken ? outcome.ifTaken() : FileOutcome{kExitNameInUse, {}};
        }
      }
      outcome.messages = std::move(messages);
      Settle(i, std::move(outcome));
    }
    return true;
  }

  // A file's messages and its result line, kept until it is its turn.
  struct Told {
    std::string messages;
    std::string result;
  };

  void Hand(const Told& told) {
    PrintHeldMessages(told.messages);
    if (!told.result.empty()) sink_(told.result);
  }

  // File `i` is done: the next of its group may start, and what was told of
  // every file up to the first file not done is handed on.
  void Settle(std::size_t i, FileOutcome outcome) {
    done_[i] = true;
    if (outcome.code != kExitOk && (!firstFailure_ || i < firstFailure_->first)) {
      firstFailure_.emplace(i, outcome.code);
    }
    if (!outcome.result.empty() || !outcome.messages.empty()) {
      unhanded_.emplace(i, Told{std::move(outcome.messages), std::move(outcome.result)});
    }
    if (next_[i] != kNoNext) ready_.push_back(next_[i]);
    for (; handed_ < files_.size() && done_[handed_]; ++handed_) {
      if (const auto told = unhanded_.find(handed_); told != unhanded_.end()) {
        Hand(told->second);
        unhanded_.erase(told);
      }
    }
  }

  const std::vector<FileArgument>& files_;
  const FileWork& work_;
  const ResultSink& sink_;
  const std::vector<std::size_t> next_;
  // Per file only whether it is done, so that many files given cost little
  // more than their names: what is told of a file is kept only until every
  // file before it is done, and of the codes only the first failure's.
  std::vector<bool> done_;
  std::map<std::size_t, Told> unhanded_;
  std::optional<std::pair<std::size_t, int>> firstFailure_;
  const std::size_t largest_;

  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<std::size_t> ready_;
  std::size_t working_ = 0;
  // The group being filled: its files, their entries and their outcomes, in
  // the same order.
  std::vector<std::size_t> filling_;
  std::vector<CommitEntry> entries_;
  std::vector<FileOutcome> held_;
  std::size_t handed_ = 0;
  bool naming_ = false;
  bool finished_ = false;
  std::exception_ptr unexpected_;
};

// Freed memory at the top of a heap goes back to the system past 256 KiB,
// where glibc raises that bound as large blocks are freed: each thread's
// heap then kept what its files once used, and with thousands of files the
// process held over twice the memory it used at any one time. The threads
// keep a heap each: one shared heap held less still, but its lock cost a
// fifth of the time of 10000 small files.
void TrimHeaps() {
  constexpr int kTrimBytes = 256 << 10;
  mallopt(M_TRIM_THRESHOLD, kTrimBytes);
}

}  // namespace

std::vector<FileArgument> ResolveFileArguments(const std::vector<std::string>& files) {
  std::vector<FileArgument> resolved;
  resolved.reserve(files.size());
  for (const std::string& file : files) resolved.push_back({file, ResolveHost(file)});
  return resolved;
}

int RunForEachFile(const std::vector<FileArgument>& files, unsigned threads, const FileWork& work,
                   const ResultSink& sink, const FileGroup& group) {
  if (files.empty()) return kExitOk;
  TrimHeaps();
  RaiseDescriptorLimit();
  const std::size_t largest = LargestGroup();
  if (files.size() > 1) GrowDescriptorTable(std::min(largest, files.size()));
  Schedule schedule(files, group, work, sink, largest);
  const unsigned count = std::max(
      1u, std::min(threads, static_cast<unsigned>(std::min<std::size_t>(files.size(), 64))));
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < count; ++t) pool.emplace_back([&] { schedule.Work(); });
  schedule.Work();
  for (std::thread& thread : pool) thread.join();
  schedule.HandTheRest();
  if (schedule.Unexpected()) std::rethrow_exception(schedule.Unexpected());
  return schedule.Code();
}

}  // namespace vsx
