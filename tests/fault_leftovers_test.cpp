// The start-up sweep of work files that a killed run left in the program's
// own folders: only old files under a work name go; everything else, and
// every other folder, stays.
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <string>

#include "dos/dos_path.h"
#include "dos/file_operations.h"
#include "dos/output_file.h"
#include "tests/support/program_test.h"

namespace vsx::testing {
namespace {

class LeftoverTest : public ProgramTest {
 protected:
  void Age(const std::string& path, int seconds) {
    timeval times[2];
    gettimeofday(&times[0], nullptr);
    times[0].tv_sec -= seconds;
    times[1] = times[0];
    ASSERT_EQ(lutimes(path.c_str(), times), 0) << path;
  }
};

struct LeftoverCase {
  const char* why;
  const char* folder;  // "c", "vsx10" or "work"
  const char* name;
  char kind;  // 'f' file, 'l' link to a file outside, 'd' folder
  int ageSeconds;
  bool removed;
};

constexpr LeftoverCase kLeftoverCases[] = {
    {"an old work file in C:\\ goes", "c", ".vsx-ab12cd", 'f', 3600, true},
    {"an old work file in C:\\vsx10 goes", "vsx10", ".vsx-0zz9q1", 'f', 3600, true},
    {"one just past the age goes", "vsx10", ".vsx-aaaaaa", 'f', kLeftoverAgeSeconds + 5, true},
    {"a run still going keeps its own", "vsx10", ".vsx-ab12cd", 'f', 30, false},
    {"five random letters is no work name", "c", ".vsx-ab12c", 'f', 3600, false},
    {"seven neither", "c", ".vsx-ab12cde", 'f', 3600, false},
    {"capitals are never made", "c", ".vsx-AB12CD", 'f', 3600, false},
    {"the dot belongs to the name", "c", "vsx-ab12cd", 'f', 3600, false},
    {"the user's own files", "vsx10", "records.dat", 'f', 3600, false},
    {"a link is no work file, nor is its target", "vsx10", ".vsx-ab12cd", 'l', 3600, false},
    {"a folder is no work file", "c", ".vsx-ab12cd", 'd', 3600, false},
    {"other folders are the user's", "work", ".vsx-ab12cd", 'f', 3600, false},
};

TEST_F(LeftoverTest, RemovesOnlyOldWorkFilesOfTheProgramsFolders) {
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
    Age(path, c.ageSeconds);
    if (c.kind == 'l') Age(victim, c.ageSeconds);

    RemoveLeftoverWorkFiles();

    EXPECT_EQ(Exists(path), !c.removed);
    EXPECT_EQ(ReadFile(victim), "the victim's bytes");
    if (c.kind == 'd') {
      rmdir(path.c_str());
    } else {
      unlink(path.c_str());
    }
  }
}

// A folder that a command makes a file in is swept too, once: where the
// file system has no unnamed files, a killed run leaves its work file
// there, beside the user's file. Only the user's own old regular files
// under a work name go.
TEST_F(LeftoverTest, AFolderWorkedInIsSweptOfItsOwnOldWorkFiles) {
  ForgetSweptFolders();
  const std::string victim = tempRoot + "/victim";
  WriteFile(victim, "the victim's bytes");
  const struct {
    const char* name;
    char kind;  // 'f' file, 'o' another user's file, 'l' link to the victim
    int ageSeconds;
    bool removed;
  } cases[] = {
      {".vsx-ab12cd", 'f', 3600, true},  {".vsx-aaaaaa", 'f', 30, false},
      {".vsx-bbbbbb", 'o', 3600, false}, {".vsx-cccccc", 'l', 3600, false},
      {".vsx-AB12CD", 'f', 3600, false}, {"letter.txt", 'f', 3600, false},
  };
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
    Age(path, c.ageSeconds);
  }
  OutputFile out = OutputFile::Create(Resolve(workDir + "/new.txt"));
  for (const auto& c : cases) EXPECT_EQ(Exists(workDir + "/" + c.name), !c.removed) << c.name;
  EXPECT_EQ(ReadFile(victim), "the victim's bytes");

  // Once a process for a folder: a second file there reads it no more.
  WriteFile(workDir + "/.vsx-dddddd", "work");
  Age(workDir + "/.vsx-dddddd", 3600);
  OutputFile second = OutputFile::Create(Resolve(workDir + "/second.txt"));
  EXPECT_TRUE(Exists(workDir + "/.vsx-dddddd"));
}

TEST_F(LeftoverTest, MissingFoldersAreNoFailure) {
  ASSERT_EQ(rmdir((driveC + "/vsx10").c_str()), 0);
  RemoveLeftoverWorkFiles();
  SetDriveRoot(tempRoot + "/nowhere");
  RemoveLeftoverWorkFiles();
}

}  // namespace
}  // namespace vsx::testing
