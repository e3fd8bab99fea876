// The sweep of work files that a killed run left: only files under a work
// name that no run holds go; everything else, and every folder the program
// neither owns nor makes a file in, stays. Here, on a local file system,
// the locks alone decide, whatever a file's age.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "dos/dos_path.h"
#include "dos/file_guards.h"
#include "dos/output_file.h"
#include "dos/swept_folders.h"
#include "dos/work_files.h"
#include "tests/support/program_test.h"

namespace vsx::testing {
namespace {

class LeftoverTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    ForgetSweptFolders();
  }
  void TearDown() override {
    UseUnnamedFiles(true);
    ProgramTest::TearDown();
  }
  static void Age(const std::string& path, int seconds) {
    timeval times[2];
    gettimeofday(&times[0], nullptr);
    times[0].tv_sec -= seconds;
    times[1] = times[0];
    ASSERT_EQ(lutimes(path.c_str(), times), 0) << path;
  }
  static std::vector<std::string> WorkNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const std::string& name : Listing(folder)) {
      if (name.starts_with(".vsx-")) names.push_back(name);
    }
    return names;
  }
};

// How a run holds its work file: not at all (it was killed), by both
// locks as the program takes them, or by one kind alone, which is enough
// to keep the file.
enum class Held { kNot, kBoth, kFlockOnly, kRangeOnly };

FdGuard Hold(const std::string& path, Held held) {
  FdGuard fd(open(path.c_str(), O_RDWR | O_CLOEXEC));
  struct flock range {};
  range.l_type = F_WRLCK;
  range.l_whence = SEEK_SET;
  const bool locked = held == Held::kBoth        ? LockWorkFile(fd.Get()) == 0
                      : held == Held::kFlockOnly ? flock(fd.Get(), LOCK_EX) == 0
                                                 : fcntl(fd.Get(), F_OFD_SETLK, &range) == 0;
  EXPECT_TRUE(locked) << path;
  return fd;
}

struct LeftoverCase {
  const char* why;
  const char* folder;  // "c", "vsx10" or "work"
  const char* name;
  char kind;  // 'f' file, 'l' link to a file outside, 'd' folder, 'p' pipe
  Held held;
  int ageSeconds;
  bool removed;
};

constexpr LeftoverCase kLeftoverCases[] = {
    {"a work file no run holds in C:\\ goes", "c", ".vsx-ab12cd", 'f', Held::kNot, 3600, true},
    {"and in C:\\vsx10", "vsx10", ".vsx-0zz9q1", 'f', Held::kNot, 3600, true},
    {"a fresh one that no run holds goes too", "vsx10", ".vsx-aaaaaa", 'f', Held::kNot, 0, true},
    {"a run that holds its own keeps it, however old", "vsx10", ".vsx-ab12cd", 'f', Held::kBoth,
     3600, false},
    {"an flock alone keeps it", "c", ".vsx-ab12cd", 'f', Held::kFlockOnly, 3600, false},
    {"a range lock alone keeps it", "c", ".vsx-ab12cd", 'f', Held::kRangeOnly, 3600, false},
    {"five random letters is no work name", "c", ".vsx-ab12c", 'f', Held::kNot, 3600, false},
    {"seven neither", "c", ".vsx-ab12cde", 'f', Held::kNot, 3600, false},
    {"capitals are never made", "c", ".vsx-AB12CD", 'f', Held::kNot, 3600, false},
    {"the dot belongs to the name", "c", "vsx-ab12cd", 'f', Held::kNot, 3600, false},
    {"the user's own files", "vsx10", "records.dat", 'f', Held::kNot, 3600, false},
    {"a link is no work file, nor is its target", "vsx10", ".vsx-ab12cd", 'l', Held::kNot, 3600,
     false},
    {"a folder is no work file", "c", ".vsx-ab12cd", 'd', Held::kNot, 3600, false},
    {"a pipe is no work file, and is not waited on", "c", ".vsx-ab12cd", 'p', Held::kNot, 3600,
     false},
    {"other folders are the user's", "work", ".vsx-ab12cd", 'f', Held::kNot, 3600, false},
};

TEST_F(LeftoverTest, RemovesOnlyWorkFilesNoRunHoldsFromTheProgramsFolders) {
  const std::string victim = tempRoot + "/victim";
  for (const LeftoverCase& c : kLeftoverCases) {
    SCOPED_TRACE(c.why);
    const std::string folder = std::string(c.folder) == "c"       ? driveC
                               : std::string(c.folder) == "vsx10" ? driveC + "/vsx10"
                                                                  : workDir;
    const std::string path = folder + "/" + c.name;
    WriteFile(victim, "the victim's bytes");
    if (c.kind == 'f') WriteFile(path, "work");
    if (c.kind == 'l') {
      ASSERT_EQ(symlink(victim.c_str(), path.c_str()), 0);
    }
    if (c.kind == 'd') {
      ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    }
    if (c.kind == 'p') {
      ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    }
    Age(path, c.ageSeconds);
    if (c.kind == 'l') Age(victim, c.ageSeconds);
    {
      const FdGuard holder = c.held == Held::kNot ? FdGuard() : Hold(path, c.held);
      RemoveLeftoverWorkFiles();
      EXPECT_EQ(Exists(path), !c.removed);
    }
    EXPECT_EQ(ReadFile(victim), "the victim's bytes");
    if (c.kind == 'd') {
      rmdir(path.c_str());
    } else {
      unlink(path.c_str());
    }
  }
}

// A folder that a command makes a file in is swept too, once: where a
// run is killed between a work name and the final one, its work file is
// there, beside the user's file. Only the user's own regular files under
// a work name that no run holds go.
TEST_F(LeftoverTest, AFolderWorkedInIsSweptOfItsOwnLeftWorkFiles) {
  const std::string victim = tempRoot + "/victim";
  WriteFile(victim, "the victim's bytes");
  const struct {
    const char* name;
    char kind;  // 'f' file, 'h' held file, 'o' another user's file, 'l' link to the victim
    bool removed;
  } cases[] = {
      {".vsx-ab12cd", 'f', true},  {".vsx-aaaaaa", 'h', false}, {".vsx-bbbbbb", 'o', false},
      {".vsx-cccccc", 'l', false}, {".vsx-AB12CD", 'f', false}, {"letter.txt", 'f', false},
  };
  std::vector<FdGuard> holders;
  for (const auto& c : cases) {
    const std::string path = workDir + "/" + c.name;
    if (c.kind == 'l') {
      ASSERT_EQ(symlink(victim.c_str(), path.c_str()), 0);
    } else {
      WriteFile(path, "work");
    }
    if (c.kind == 'o' && lchown(path.c_str(), geteuid() + 1, static_cast<gid_t>(-1)) != 0) {
      GTEST_SKIP() << "cannot give a file to another user here";
    }
    if (c.kind == 'h') holders.push_back(Hold(path, Held::kBoth));
    Age(path, 3600);
  }
  OutputFile out = OutputFile::Create(Resolve(workDir + "/new.txt"));
  for (const auto& c : cases) EXPECT_EQ(Exists(workDir + "/" + c.name), !c.removed) << c.name;
  EXPECT_EQ(ReadFile(victim), "the victim's bytes");

  // Once a process for a folder: a second file there reads it no more.
  WriteFile(workDir + "/.vsx-dddddd", "work");
  OutputFile second = OutputFile::Create(Resolve(workDir + "/second.txt"));
  EXPECT_TRUE(Exists(workDir + "/.vsx-dddddd"));
}

// A file being made keeps its work name for as long as its run holds it,
// however old it looks: waiting, complete, for the rest of its group or
// for an answer, or with its process stopped. Here another process's
// sweep is this process's own in another folder's first file: the locks
// belong to open files, not to processes. A file under a work name from
// the start (no unnamed files) and one staged under it later alike.
TEST_F(LeftoverTest, AWorkFileInUseStaysWhateverItsAge) {
  for (const bool unnamed : {false, true}) {
    SCOPED_TRACE(unnamed ? "staged from an unnamed file" : "under a work name from the start");
    UseUnnamedFiles(unnamed);
    ForgetSweptFolders();
    const std::string name = unnamed ? "staged.txt" : "named.txt";
    OutputFile waiting = OutputFile::Create(Resolve(workDir + "/" + name));
    waiting.Write("the whole restored text");
    if (unnamed) waiting.Stage();
    const std::vector<std::string> work = WorkNames(workDir);
    ASSERT_EQ(work.size(), 1u);
    Age(workDir + "/" + work[0], 24 * 3600);

    ForgetSweptFolders();
    OutputFile other = OutputFile::Create(Resolve(workDir + "/other.txt"));
    ASSERT_TRUE(Exists(workDir + "/" + work[0]));
    EXPECT_EQ(Run([&] { waiting.Commit(NameRule::kNew); }), std::nullopt) << LastErrorLine();
    EXPECT_EQ(ReadFile(workDir + "/" + name), "the whole restored text");
  }
}

// Covers first a missing subfolder and then a missing drive root. There is nothing to compare
// afterwards: the test passes if both calls return normally.
TEST_F(LeftoverTest, MissingFoldersAreNoFailure) {
  ASSERT_EQ(rmdir((driveC + "/vsx10").c_str()), 0);
  RemoveLeftoverWorkFiles();
  SetDriveRoot(tempRoot + "/nowhere");
  RemoveLeftoverWorkFiles();
}

// The folders swept are remembered a bounded number at a time: the newest
// stay known, and one that many others came after is forgotten, to be
// swept again when it comes back.
TEST(SweptFoldersTest, RemembersTheNewestAndForgetsTheOldest) {
  ForgetSweptFolders();
  const auto folder = [](ino_t n) { return FileIdentity{7, n}; };
  EXPECT_TRUE(FirstSeenToSweep(folder(1)));
  EXPECT_FALSE(FirstSeenToSweep(folder(1)));
  const ino_t many = 4 * kRememberedFolders;
  for (ino_t n = 2; n <= many; ++n) EXPECT_TRUE(FirstSeenToSweep(folder(n))) << n;
  for (ino_t n = many - 99; n <= many; ++n) EXPECT_FALSE(FirstSeenToSweep(folder(n))) << n;
  EXPECT_TRUE(FirstSeenToSweep(folder(1)));
  ForgetSweptFolders();
  EXPECT_TRUE(FirstSeenToSweep(folder(many)));
}

}  // namespace
}  // namespace vsx::testing
