#include "cli/files/file_runner.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <utility>

#include "cli/args/arguments.h"
#include "cli/output/exit_codes.h"
#include "cli/output/output.h"
#include "cli/output/quoting.h"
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

FileOutcome WorkOnFile(const FileArgument& file, const FileWork& work) {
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
    PrintFileMessage(shown, line);
    return {failure.code, {}};
  }
}

// The work on one file, what it tells on standard error kept with its
// outcome, to be written in the order of the files.
FileOutcome WorkHoldingMessages(const FileArgument& file, const FileWork& work) {
  std::string messages;
  std::optional<FileOutcome> outcome;
  try {
    const MessageHold hold(messages);
    outcome = WorkOnFile(file, work);
  } catch (...) {
    // The program's own failure: what the file told goes before it.
    PrintHeldMessages(messages);
    throw;
  }
  outcome->messages = std::move(messages);
  return std::move(*outcome);
}

// Files that must go one after another (those of one group, in order)
// are chained: each, as it is read, follows the last file of its group not
// yet done, if any, and starts only once that one is done.
constexpr std::size_t kNoNext = static_cast<std::size_t>(-1);

// Files read ahead of the threads, so that none waits for a name.
constexpr std::size_t kReadAhead = 64;
// The window (kWindowFiles, kWindowBytes) holds a few of the largest groups.
static_assert(kWindowFiles == 4 * kLargestGroup);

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
  Schedule(FileSource& source, const FileGroup& group, const FileWork& work, const ResultSink& sink,
           std::size_t largest)
      : source_(source), group_(group), work_(work), sink_(sink), largest_(largest) {}

  // A thread's loop: names the group being filled once it is full or
  // nothing else can join it, or else starts the next file that may start,
  // or reads the next file, until every file is done.
  void Work() {
    std::unique_lock guard(lock_);
    for (;;) {
      changed_.wait(guard, [&] {
        return finished_ || GroupCanBeNamed() || FileCanStart() || FileCanBeRead();
      });
      if (finished_) return;
      bool going = true;
      if (GroupCanBeNamed()) {
        going = NameGroup(guard);
      } else if (FileCanStart() && (ready_.size() >= kReadAhead / 2 || !FileCanBeRead())) {
        going = WorkOnNextReady(guard);
      } else {
        // What ended the wait holds still, under the lock: with no group to
        // name and no file started, that is a file to read (one that could
        // start is passed over only while a file can be read).
        going = ReadNext(guard);
      }
      if (!going) return;
      if (sourceEnded_ && !reading_ && working_ == 0 && ready_.empty() && fillingFiles_.empty() &&
          !naming_) {
        finished_ = true;
      }
      changed_.notify_all();
    }
  }

  std::exception_ptr Exception() const { return exception_; }

  // What the program had to say of the files done by then, once every
  // thread has stopped: after the program's own failure, the files after
  // the first one not done are not waited for.
  void FlushWindow() {
    for (File& file : window_) {
      if (file.held) WriteHeld(*file.held);
    }
    window_.clear();
  }

  int Code() const { return firstFailure_ ? firstFailure_->second : kExitOk; }

 private:
  // A file's messages and its result line, kept until it is its turn.
  struct HeldOutput {
    std::string messages;
    std::string result;
  };

  // A file read and not yet handed on.
  struct File {
    FileArgument argument;
    std::string key;  // its group, or empty
    std::size_t next = kNoNext;
    bool done = false;
    std::optional<HeldOutput> held;

    // What it holds, near enough, for the bound on the window.
    std::size_t Bytes() const {
      std::size_t bytes = argument.shown.size() + argument.path.dos.Held().size() + key.size();
      if (argument.path.host) bytes += argument.path.host->Bytes().size();
      if (held) bytes += held->messages.size() + held->result.size();
      return bytes;
    }
  };

  File& FileAt(std::size_t i) { return window_[i - firstInWindow_]; }

  bool FileCanStart() const { return !ready_.empty() && fillingFiles_.size() < largest_; }
  bool FileCanBeRead() const {
    return !sourceEnded_ && !reading_ && ready_.size() < kReadAhead &&
           window_.size() < kWindowFiles && windowBytes_ < kWindowBytes;
  }
  // Nothing else can join the group being filled: no file at work or ready
  // to start, and none to be read now.
  bool GroupCanBeNamed() const {
    return !naming_ && !fillingFiles_.empty() &&
           (fillingFiles_.size() >= largest_ ||
            (working_ == 0 && ready_.empty() &&
             (readerWaiting_ || (!reading_ && !FileCanBeRead()))));
  }

  // The program's own failure, not a file's: it goes on to the main thread
  // once every thread has stopped, and nothing waiting is named.
  bool StopForException(std::unique_lock<std::mutex>& guard) {
    if (!guard.owns_lock()) guard.lock();
    if (!exception_) exception_ = std::current_exception();
    finished_ = true;
    changed_.notify_all();
    return false;
  }

  // One file from the source, outside the lock, and its group's key.
  bool ReadNext(std::unique_lock<std::mutex>& guard) {
    reading_ = true;
    guard.unlock();
    std::optional<FileArgument> next;
    std::string key;
    try {
      next = source_.Next([this] {
        const std::lock_guard waiting(lock_);
        readerWaiting_ = true;
        changed_.notify_all();
      });
      if (next && group_) key = group_(next->path);
    } catch (...) {
      return StopForException(guard);
    }
    guard.lock();
    reading_ = false;
    readerWaiting_ = false;
    if (!next) {
      sourceEnded_ = true;
      return true;
    }
    const std::size_t i = firstInWindow_ + window_.size();
    File& file = window_.emplace_back();
    file.argument = std::move(*next);
    file.key = std::move(key);
    windowBytes_ += file.Bytes();
    const std::string& ofGroup = file.key;
    bool follows = false;
    if (!ofGroup.empty()) {
      const auto [last, added] = lastOfGroup_.try_emplace(ofGroup, i);
      if (!added) {
        FileAt(last->second).next = i;
        last->second = i;
        follows = true;
      }
    }
    if (!follows) ready_.push_back(i);
    return true;
  }

  bool WorkOnNextReady(std::unique_lock<std::mutex>& guard) {
    const std::size_t i = ready_.front();
    ready_.pop_front();
    ++working_;
    const FileArgument argument = FileAt(i).argument;
    guard.unlock();
    std::optional<FileOutcome> outcome;
    try {
      outcome = WorkHoldingMessages(argument, work_);
    } catch (...) {
      return StopForException(guard);
    }
    // Counted once its work is done, whether or not its name waits for
    // its group.
    CountProgressFile();
    ReturnFreedPages();
    guard.lock();
    --working_;
    if (outcome->pending) {
      fillingFiles_.push_back(i);
      fillingEntries_.push_back(std::move(*outcome->pending));
      outcome->pending.reset();
      fillingOutcomes_.push_back(std::move(*outcome));
    } else {
      MarkDone(i, std::move(*outcome));
    }
    return true;
  }

  // Each thread's heap keeps the pages freed inside it, not only at its
  // top: with each file in a folder of its own, each new folder's sweep and
  // keys leave such holes, and the heaps together held some 2 MiB more than
  // the same files in few folders. Every few thousand files those pages go
  // back to the system; the threads keep a heap each.
  void ReturnFreedPages() {
    constexpr unsigned kFilesBetweenReturns = 4096;
    if (filesWorked_.fetch_add(1, std::memory_order_relaxed) % kFilesBetweenReturns ==
        kFilesBetweenReturns - 1) {
      malloc_trim(0);
    }
  }

  // One group at a time, while the other threads go on filling the next.
  bool NameGroup(std::unique_lock<std::mutex>& guard) {
    naming_ = true;
    std::vector<std::size_t> group = std::exchange(fillingFiles_, {});
    std::vector<CommitEntry> entries = std::exchange(fillingEntries_, {});
    std::vector<FileOutcome> outcomes = std::exchange(fillingOutcomes_, {});
    changed_.notify_all();
    guard.unlock();
    try {
      CommitTogether(entries);
    } catch (...) {
      return StopForException(guard);
    }
    guard.lock();
    naming_ = false;
    for (std::size_t k = 0; k < group.size(); ++k) {
      const std::size_t i = group[k];
      FileOutcome outcome = std::move(outcomes[k]);
      std::string messages = std::move(outcome.messages);
      {
        const MessageHold hold(messages);
        if (entries[k].failure) {
          PrintFileMessage(FileAt(i).argument.shown, entries[k].failure->line);
          outcome = {entries[k].failure->code, {}};
        } else if (entries[k].taken) {
          outcome = outcome.ifTaken ? outcome.ifTaken() : FileOutcome{kExitNameInUse, {}};
        }
      }
      outcome.messages = std::move(messages);
      MarkDone(i, std::move(outcome));
    }
    return true;
  }

  void WriteHeld(const HeldOutput& held) {
    PrintHeldMessages(held.messages);
    if (!held.result.empty()) sink_(held.result);
  }

  // File `i` is done: the next of its group may start, and what was told of
  // every file up to the first file not done is handed on.
  void MarkDone(std::size_t i, FileOutcome outcome) {
    File& file = FileAt(i);
    file.done = true;
    if (outcome.code != kExitOk && (!firstFailure_ || i < firstFailure_->first)) {
      firstFailure_.emplace(i, outcome.code);
    }
    if (!outcome.result.empty() || !outcome.messages.empty()) {
      windowBytes_ -= file.Bytes();
      file.held = HeldOutput{std::move(outcome.messages), std::move(outcome.result)};
      windowBytes_ += file.Bytes();
    }
    if (file.next != kNoNext) {
      ready_.push_back(file.next);
    } else if (!file.key.empty()) {
      lastOfGroup_.erase(file.key);
    }
    while (!window_.empty() && window_.front().done) {
      const File& first = window_.front();
      if (first.held) WriteHeld(*first.held);
      windowBytes_ -= first.Bytes();
      window_.pop_front();
      ++firstInWindow_;
    }
  }

  FileSource& source_;
  const FileGroup& group_;
  const FileWork& work_;
  const ResultSink& sink_;
  // The files from the first one not done (number `firstInWindow_`) to the last
  // one read; of the codes only the first failure's.
  std::deque<File> window_;
  std::size_t windowBytes_ = 0;
  std::size_t firstInWindow_ = 0;
  // The last file of each group with a file not yet done.
  std::unordered_map<std::string, std::size_t> lastOfGroup_;
  std::optional<std::pair<std::size_t, int>> firstFailure_;
  const std::size_t largest_;

  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<std::size_t> ready_;
  std::size_t working_ = 0;
  bool reading_ = false;
  bool readerWaiting_ = false;
  bool sourceEnded_ = false;
  // The group being filled: its files, their entries and their outcomes, in
  // the same order.
  std::vector<std::size_t> fillingFiles_;
  std::vector<CommitEntry> fillingEntries_;
  std::vector<FileOutcome> fillingOutcomes_;
  bool naming_ = false;
  bool finished_ = false;
  std::atomic<unsigned> filesWorked_ = 0;
  std::exception_ptr exception_;
};

// The files of the command line.
class ListedFiles : public FileSource {
 public:
  explicit ListedFiles(const std::vector<FileArgument>& files) : files_(files) {}
  std::optional<FileArgument> Next(const std::function<void()>&) override {
    if (next_ == files_.size()) return std::nullopt;
    return files_[next_++];
  }
  std::optional<std::size_t> Count() const override { return files_.size(); }

 private:
  const std::vector<FileArgument>& files_;
  std::size_t next_ = 0;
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

int RunForEachFile(FileSource& files, unsigned threads, const FileWork& work,
                   const ResultSink& sink, const FileGroup& group) {
  const std::optional<std::size_t> count = files.Count();
  if (count == 0) return kExitOk;
  TrimHeaps();
  RaiseDescriptorLimit();
  const std::size_t largest = LargestGroup();
  const std::size_t most = count.value_or(kWindowFiles);
  if (most > 1) GrowDescriptorTable(std::min(largest, most));
  Schedule schedule(files, group, work, sink, largest);
  const unsigned pool =
      std::max(1u, std::min(threads, static_cast<unsigned>(std::min<std::size_t>(most, 64))));
  std::vector<std::thread> others;
  for (unsigned t = 1; t < pool; ++t) others.emplace_back([&] { schedule.Work(); });
  schedule.Work();
  for (std::thread& thread : others) thread.join();
  schedule.FlushWindow();
  if (schedule.Exception()) std::rethrow_exception(schedule.Exception());
  return schedule.Code();
}

FileArgument ResolveFileArgument(const std::string& file) {
  return {file, ResolveHost(file)};
}

std::vector<FileArgument> ResolveFileArguments(const std::vector<std::string>& files) {
  std::vector<FileArgument> resolved;
  resolved.reserve(files.size());
  for (const std::string& file : files) resolved.push_back(ResolveFileArgument(file));
  return resolved;
}

int RunForEachFile(const std::vector<FileArgument>& files, unsigned threads, const FileWork& work,
                   const ResultSink& sink, const FileGroup& group) {
  ListedFiles listed(files);
  return RunForEachFile(listed, threads, work, sink, group);
}

}  // namespace vsx
