// The bulk runner on its own, over a fake list of files and fake work on
// them: results and messages in the order of the files whatever order the
// work ends in, files of one group one after another, the first failure's
// code in the order of the files, the program's own exceptions passed on,
// and reading held to the window while an early file is slow.
#include "cli/files/file_runner.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/output/exit_codes.h"
#include "cli/output/output.h"
#include "dos/group_commit.h"
#include "dos/input_file.h"
#include "dos/output_file.h"
#include "dos/resolved_path.h"
#include "dos/run_time_error.h"
#include "tests/support/temp_folder.h"

namespace vsx {
namespace {

// What the fake work does with one file. Each file's result line is "rN"
// (N its place in the list), whatever its code.
struct FakeFile {
  int code = kExitOk;
  // The work on this file ends only after the work on file `waitsFor`, so
  // that files end out of their order.
  int waitsFor = -1;
  enum class Ends { kResult, kRunTimeError, kException } ends = Ends::kResult;
  // A new file for the runner to name, called `output` (its group: files
  // with the same output go one after another); none when empty.
  std::string output = {};
  // The output is made from a source that changes after it was read, so
  // that its naming fails.
  bool sourceChanges = false;
  bool throwsWhenRead = false;  // the list fails as this file is read
  bool tells = false;           // the work says "told" of this file
};

constexpr int kTakenCode = kExitNameInUse;

std::string ResultLine(std::size_t i) {
  return std::string("r").append(std::to_string(i));
}

// A wait far longer than any work here: past it the runner has stopped
// short of a file it should have reached, and the test fails rather than
// hang.
constexpr auto kStuck = std::chrono::seconds(30);

class FileRunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = testing::NewTempFolder("vsx-runner");
    ASSERT_FALSE(root_.empty());
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  std::string Path(const std::string& name) const { return root_ + "/" + name; }

  // The files one at a time, as a list of names read as it comes would give
  // them; each named "fN", padded to `nameBytes`. Asked for the next file,
  // it notes where the runner read further than its window allows: more
  // files after the first whose result is not yet handed on than
  // kWindowFiles, or more bytes of their names than kWindowBytes.
  class FakeSource : public FileSource {
   public:
    FakeSource(FileRunnerTest& test, std::size_t nameBytes) : test_(test), nameBytes_(nameBytes) {}
    std::optional<FileArgument> Next(const std::function<void()>&) override {
      const std::size_t i = read_;
      if (i == test_.files_.size()) return std::nullopt;
      if (test_.files_[i].throwsWhenRead) throw std::runtime_error("list failed");
      const std::size_t kept = i - test_.handed_;
      if (kept >= kWindowFiles || kept * nameBytes_ >= kWindowBytes) {
        const std::lock_guard lock(test_.lock_);
        test_.faults_.push_back(FileName(i) + " read with " + std::to_string(kept) +
                                " files kept before it");
      }
      ++read_;
      std::string name = FileName(i);
      name.resize(std::max(name.size(), nameBytes_), '.');
      return FileArgument{name, {DosPath(FileName(i)), std::nullopt}};
    }

   private:
    FileRunnerTest& test_;
    const std::size_t nameBytes_;
    std::size_t read_ = 0;
  };

  // Runs the files on `threads` threads in an empty folder, keeping the
  // results, what went to standard error and the faults seen; returns the
  // runner's code.
  int Run(const std::vector<FakeFile>& files, unsigned threads, std::size_t nameBytes = 0) {
    std::filesystem::remove_all(root_);
    std::filesystem::create_directory(root_);
    files_ = files;
    worked_.assign(files.size(), false);
    results_.clear();
    handed_ = 0;
    faults_.clear();
    FakeSource source(*this, nameBytes);
    const FileWork work = [this](const FileArgument& file) { return Work(file); };
    const ResultSink sink = [this](const std::string& result) {
      results_.push_back(result);
      ++handed_;
    };
    const FileGroup group = [this](const ResolvedPath& path) { return files_[Index(path)].output; };
    ::testing::internal::CaptureStderr();
    struct Restore {
      std::string& into;
      ~Restore() { into = ::testing::internal::GetCapturedStderr(); }
    } restore{messages_};
    return RunForEachFile(source, threads, work, sink, group);
  }

  // Built by appending: gcc 12 takes "f" + std::to_string(i) for a copy
  // that may overlap itself (-Wrestrict).
  static std::string FileName(std::size_t i) {
    std::string name(1, 'f');
    name += std::to_string(i);
    return name;
  }

  static std::size_t Index(const ResolvedPath& path) {
    return std::stoul(std::string(path.dos.Held().substr(1)));
  }

  FileOutcome Work(const FileArgument& argument) {
    const std::size_t i = Index(argument.path);
    const FakeFile& file = files_[i];
    if (!file.output.empty()) NoteEarlierOfGroupNamed(i);
    if (file.tells) PrintMessage(argument.shown, "told");
    if (file.waitsFor >= 0) WaitForWork(i, static_cast<std::size_t>(file.waitsFor));
    if (file.ends == FakeFile::Ends::kRunTimeError) {
      Worked(i);
      std::string line = "Runtime error ";
      line += std::to_string(file.code);
      throw RunTimeError{file.code, line + ": failed"};
    }
    if (file.ends == FakeFile::Ends::kException) {
      Worked(i);
      throw std::logic_error("the program's own failure");
    }
    const std::string result = ResultLine(i);
    if (file.output.empty()) {
      Worked(i);
      return {file.code, result};
    }
    OutputFile out = OutputFile::Create(Resolve(Path(file.output)));
    out.Write(result);
    CommitEntry entry = CompleteForGroup(std::move(out), NameRule::kNew);
    entry.refuseIfTaken = true;
    if (file.sourceChanges) {
      const std::string source = Path("source" + std::to_string(i));
      std::ofstream(source) << "read";
      InputFile read = InputFile::Open(Resolve(source));
      const std::int64_t length = read.Length();
      entry.ReadFrom(std::move(read), length);
      std::ofstream(source, std::ios::app) << " and written to";
    }
    FileOutcome outcome(file.code, result, std::move(entry));
    outcome.ifTaken = [i] { return FileOutcome{kTakenCode, "taken " + std::to_string(i)}; };
    Worked(i);
    return outcome;
  }

  // A file of a group starts only once the file of its group before it is
  // named: the first of the group then has its output there.
  void NoteEarlierOfGroupNamed(std::size_t i) {
    const std::string& output = files_[i].output;
    const bool follows = std::any_of(files_.begin(), files_.begin() + static_cast<long>(i),
                                     [&](const FakeFile& file) { return file.output == output; });
    if (follows && !std::filesystem::exists(Path(output))) {
      const std::lock_guard lock(lock_);
      faults_.push_back(FileName(i) + " started before its group's output was named");
    }
  }

  void Worked(std::size_t i) {
    {
      const std::lock_guard lock(lock_);
      worked_[i] = true;
    }
    changed_.notify_all();
  }

  void WaitForWork(std::size_t i, std::size_t other) {
    std::unique_lock lock(lock_);
    if (!changed_.wait_for(lock, kStuck, [&] { return bool(worked_[other]); })) {
      faults_.push_back(FileName(i) + " waited in vain for f" + std::to_string(other));
    }
  }

  std::string root_;
  std::vector<FakeFile> files_;
  std::vector<std::string> results_;
  std::atomic<std::size_t> handed_ = 0;
  std::string messages_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<bool> worked_;
  std::vector<std::string> faults_;
};

using Ends = FakeFile::Ends;

struct RunnerCase {
  const char* name;
  unsigned threads;
  std::vector<FakeFile> files;
  std::vector<std::string> results;
  int code;
  std::string messages;  // what went to standard error, ROOT for the test's folder
};

TEST_F(FileRunnerTest, HandsOnResultsInOrderAndTheFirstFailureInOrder) {
  const std::vector<RunnerCase> cases = {
      {"files that end in reverse order",
       2,
       {{.waitsFor = 3, .tells = true}, {.tells = true}, {.tells = true}, {.tells = true}},
       {"r0", "r1", "r2", "r3"},
       kExitOk,
       "vsx128: f0: told\nvsx128: f1: told\nvsx128: f2: told\nvsx128: f3: told\n"},
      {"the first failure is the first in the list, not the first to end",
       2,
       {{}, {.code = 7, .waitsFor = 3}, {}, {.code = 9}},
       {"r0", "r1", "r2", "r3"},
       7,
       ""},
      {"a run-time error ends the work on its own file only",
       2,
       {{.tells = true}, {.code = 5, .ends = Ends::kRunTimeError}, {.tells = true}},
       {"r0", "r2"},
       5,
       "vsx128: f0: told\nvsx128: f1: Runtime error 5: failed\nvsx128: f2: told\n"},
      {"files of one group go one after another, the later one finding the name taken",
       4,
       {{.output = "a"}, {.output = "b"}, {.output = "a"}, {}, {.output = "a"}},
       {"r0", "r1", "taken 2", "r3", "taken 4"},
       kTakenCode,
       ""},
      {"a file whose naming fails fails alone, in its place in the list",
       3,
       {{.output = "a"}, {.waitsFor = 2, .output = "b", .sourceChanges = true}, {.output = "c"}},
       {"r0", "r2"},
       100,
       "vsx128: f1: Runtime error 100: disk read error: ROOT/source1\n"},
  };
  for (const RunnerCase& test : cases) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(Run(test.files, test.threads), test.code);
    EXPECT_EQ(results_, test.results);
    EXPECT_EQ(faults_, std::vector<std::string>{});
    std::string messages = test.messages;
    if (const auto at = messages.find("ROOT"); at != std::string::npos) {
      messages.replace(at, 4, root_);
    }
    EXPECT_EQ(messages_, messages);
  }
}

// The program's own failure, not a file's, is passed on to the caller once
// every thread has stopped, after the results of the files done before it.
// One thread, so that which files were done is known.
TEST_F(FileRunnerTest, PassesOnTheProgramsOwnFailure) {
  struct ThrowCase {
    const char* name;
    std::vector<FakeFile> files;
    std::vector<std::string> results;
    const char* what;
  };
  const std::vector<ThrowCase> cases = {
      {"thrown by the work",
       {{}, {}, {.ends = Ends::kException}, {}},
       {"r0", "r1"},
       "the program's own failure"},
      {"thrown by the list, before any work",
       {{}, {}, {.throwsWhenRead = true}, {}},
       {},
       "list failed"},
  };
  for (const ThrowCase& test : cases) {
    SCOPED_TRACE(test.name);
    try {
      Run(test.files, 1);
      ADD_FAILURE() << "nothing was thrown";
    } catch (const std::exception& thrown) {
      EXPECT_STREQ(thrown.what(), test.what);
    }
    EXPECT_EQ(results_, test.results);
  }
}

// While the first file is slow, the runner reads on up to the window's
// edge, by its count of files or by the bytes of their names, and no
// further: the first file ends only once the last file inside the window
// is worked on, so a runner that stopped short never lets it end, and one
// that read past the edge did so while it waited.
TEST_F(FileRunnerTest, ReadsUpToTheWindowsEdgeAndNoFurther) {
  struct WindowCase {
    const char* name;
    std::size_t nameBytes;
    std::size_t edge;  // files the window holds
  };
  const std::vector<WindowCase> cases = {
      {"short names: the count of files", 1, kWindowFiles},
      // 31 such names stay below the bytes, what else the runner counts of
      // them (their few bytes of DOS name and result) included; 32 reach them.
      {"long names: their bytes", kWindowBytes / 32, 32},
  };
  for (const WindowCase& test : cases) {
    SCOPED_TRACE(test.name);
    std::vector<FakeFile> files(test.edge + 8);
    files[0].waitsFor = static_cast<int>(test.edge - 1);
    EXPECT_EQ(Run(files, 2, test.nameBytes), kExitOk);
    EXPECT_EQ(faults_, std::vector<std::string>{});
    std::vector<std::string> inOrder;
    for (std::size_t i = 0; i < files.size(); ++i) inOrder.push_back(ResultLine(i));
    EXPECT_EQ(results_, inOrder);
  }
}

}  // namespace
}  // namespace vsx
