#include "dos/dos_path.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "dos/drive_setup.h"
#include "dos/run_time_error.h"
#include "tests/support/temp_folder.h"

namespace vsx {
namespace {

// Keeps the drive root as the rest of the test binary expects it.
class DosPathTest : public ::testing::Test {
 protected:
  void SetUp() override { savedRoot_ = DriveRoot(); }
  void TearDown() override { SetDriveRoot(savedRoot_); }

 private:
  std::string savedRoot_;
};

TEST_F(DosPathTest, TranslatesPaths) {
  SetDriveRoot("/drv/c/");
  struct Case {
    const char* dos;
    std::optional<std::string> host;
  };
  const Case cases[] = {
      {"c:\\vsx10\\pdata.dat", "/drv/c/vsx10/pdata.dat"},
      {"C:\\VSX.DAT", "/drv/c/VSX.DAT"},  // drive letter in either case, names kept
      {"c:/vsx10/records.dat", "/drv/c/vsx10/records.dat"},
      {"c:\\vsx10/mixed\\sep", "/drv/c/vsx10/mixed/sep"},
      {"c:vsx.dat", "/drv/c/vsx.dat"},  // no separator after the drive
      {"c:\\", "/drv/c/"},
      {"c:", "/drv/c"},
      {"d:\\letter.txt", std::nullopt},  // only C: exists
      {"A:x", std::nullopt},
      {"", std::nullopt},
      {"letter.txt", "letter.txt"},  // host path, relative to the cwd
      {"sub\\letter.txt", "sub/letter.txt"},
      {"/tmp/letter.txt", "/tmp/letter.txt"},
      {"1:\\x", "1:/x"},                   // not a drive letter
      {"caf\x82.txt", "caf\xC3\xA9.txt"},  // CP437 é becomes UTF-8
  };
  for (const Case& c : cases) EXPECT_EQ(HostPathOf(c.dos), c.host) << c.dos;
}

// Before a root is chosen, drive C: must not land on the host's root.
TEST_F(DosPathTest, NoDriveWithoutRoot) {
  SetDriveRoot("");
  EXPECT_EQ(HostPathOf("c:\\vsx.dat"), std::nullopt);
  EXPECT_EQ(HostPathOf("vsx.dat"), std::optional<std::string>("vsx.dat"));
}

TEST_F(DosPathTest, SplitsPaths) {
  struct Case {
    const char* path;
    PathParts parts;
  };
  // In every row the three parts joined in order give the path back unchanged, separators and dots
  // included; "name." keeps its bare dot as the extension for that reason.
  const Case cases[] = {
      {"c:\\vsx10\\pdata.dat", {"c:\\vsx10\\", "pdata", ".dat"}},
      {"letter.txt", {"", "letter", ".txt"}},
      {"c:letter.txt", {"c:", "letter", ".txt"}},  // the drive belongs to the directory
      {"c:", {"c:", "", ""}},
      {"c:\\", {"c:\\", "", ""}},
      {"mixed\\dir/file.vsx", {"mixed\\dir/", "file", ".vsx"}},
      {"dir.d/name", {"dir.d/", "name", ""}},  // a dot in a folder is no extension
      {"archive.tar.gz", {"", "archive.tar", ".gz"}},
      {".profile", {"", ".profile", ""}},  // a leading dot starts no extension
      {"home\\.profile", {"home\\", ".profile", ""}},
      {"name.", {"", "name", "."}},
      {"", {"", "", ""}},
  };
  for (const Case& c : cases) {
    const PathParts got = SplitPath(c.path);
    EXPECT_EQ(got.directory, c.parts.directory) << c.path;
    EXPECT_EQ(got.baseName, c.parts.baseName) << c.path;
    EXPECT_EQ(got.extension, c.parts.extension) << c.path;
  }
}

class DriveFolderTest : public DosPathTest {
 protected:
  void SetUp() override {
    DosPathTest::SetUp();
    temp = testing::NewTempFolder("vsx-path");
    ASSERT_FALSE(temp.empty());
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(temp, ignored);
    DosPathTest::TearDown();
  }
  static void Touch(const std::string& path) { std::ofstream(path) << "x"; }
  static int ModeOf(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
  }
  std::string temp;
};

TEST_F(DriveFolderTest, ExistenceTest) {
  SetDriveRoot(temp);
  Touch(temp + "/plain.txt");
  Touch(temp + "/.hidden");
  Touch(temp + "/locked.txt");
  // Readable by its owner but not writable: existence must not depend on being able to write the
  // file.
  chmod((temp + "/locked.txt").c_str(), 0400);
  ASSERT_EQ(mkdir((temp + "/folder").c_str(), 0700), 0);
  // Both link targets are relative, so they are looked up in the link's own folder; only the first
  // names a file that is there.
  ASSERT_EQ(symlink("plain.txt", (temp + "/link.txt").c_str()), 0);
  ASSERT_EQ(symlink("gone.txt", (temp + "/dangling.txt").c_str()), 0);
  struct Case {
    std::string path;
    bool exists;
  };
  const Case cases[] = {
      {"c:\\plain.txt", true},     {"C:/plain.txt", true},
      {"c:\\.hidden", true},       {"c:\\locked.txt", true},
      {"c:\\link.txt", true},      {"c:\\dangling.txt", false},
      {"c:\\folder", false},       {"c:\\folder\\", false},
      {"c:\\missing.txt", false},  {"c:\\plain.txt\\", false},  // exactly that path
      {"d:\\plain.txt", false},    {"", false},
      {temp + "/plain.txt", true},  // a host path
  };
  for (const Case& c : cases) EXPECT_EQ(FileExists(Resolve(c.path)), c.exists) << c.path;
}

class PrepareDriveTest : public DriveFolderTest {
 protected:
  void SetUp() override {
    DriveFolderTest::SetUp();
    Save("HOME", savedHome_);
    Save("XDG_DATA_HOME", savedData_);
  }
  void TearDown() override {
    Restore("HOME", savedHome_);
    Restore("XDG_DATA_HOME", savedData_);
    DriveFolderTest::TearDown();
  }

 private:
  static void Save(const char* name, std::optional<std::string>& slot) {
    // The slot stays empty when the variable is unset, which Restore needs to tell "unset" from
    // "set to nothing". The value is copied because a later setenv may invalidate getenv's
    // pointer.
    if (const char* value = std::getenv(name)) slot = value;
  }
  static void Restore(const char* name, const std::optional<std::string>& slot) {
    if (slot) {
      setenv(name, slot->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  std::optional<std::string> savedHome_;
  std::optional<std::string> savedData_;
};

TEST_F(PrepareDriveTest, CreatesDriveUnderDataHome) {
  setenv("XDG_DATA_HOME", (temp + "/data").c_str(), 1);
  setenv("HOME", (temp + "/home").c_str(), 1);
  // Not even the data folder exists yet, so the whole chain data/vsx128/c/vsx10 has to be made
  // here.
  PrepareDrive();
  EXPECT_EQ(DriveRoot(), temp + "/data/vsx128/c");
  EXPECT_EQ(ModeOf(temp + "/data/vsx128/c"), 0700);
  EXPECT_EQ(ModeOf(temp + "/data/vsx128/c/vsx10"), 0700);
  // -1 means the home folder was never made: with a data home set, HOME must stay untouched.
  EXPECT_EQ(ModeOf(temp + "/home"), -1);
}

TEST_F(PrepareDriveTest, FallsBackToHomeWhenDataHomeIsEmpty) {
  setenv("XDG_DATA_HOME", "", 1);
  setenv("HOME", temp.c_str(), 1);
  PrepareDrive();
  EXPECT_EQ(DriveRoot(), temp + "/.local/share/vsx128/c");
  EXPECT_EQ(ModeOf(temp + "/.local/share/vsx128/c/vsx10"), 0700);

  // An unset variable must act like the empty one above; this second call also meets the folders
  // the first call made.
  unsetenv("XDG_DATA_HOME");
  PrepareDrive();
  EXPECT_EQ(DriveRoot(), temp + "/.local/share/vsx128/c");
}

// Only an absolute HOME is a home folder; an empty or relative one gives
// the user database's, so that no drive is made under the current folder.
TEST_F(PrepareDriveTest, ARelativeHomeCountsAsNone) {
  const passwd* user = getpwuid(getuid());
  ASSERT_NE(user, nullptr);
  // Copied at once, because getpwuid returns storage that a later user lookup may overwrite.
  const std::string own = user->pw_dir;
  struct Case {
    const char* home;
    std::string folder;
  };
  const Case cases[] = {{"/srv/ann", "/srv/ann"}, {"relhome", own}, {"./relhome", own}, {"", own}};
  for (const Case& c : cases) {
    setenv("HOME", c.home, 1);
    EXPECT_EQ(HomeFolder(), c.folder) << "HOME=" << c.home;
  }
}

TEST_F(PrepareDriveTest, LeavesExistingFoldersAlone) {
  ASSERT_EQ(mkdir((temp + "/vsx128").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((temp + "/vsx128/c").c_str(), 0755), 0);
  // mkdir's mode is cut by the umask (under 077, 0755 becomes 0700), so chmod sets the exact bits
  // that the test expects to find again.
  chmod((temp + "/vsx128/c").c_str(), 0755);
  Touch(temp + "/vsx128/c/vsx.dat");
  setenv("XDG_DATA_HOME", temp.c_str(), 1);
  PrepareDrive();
  EXPECT_EQ(ModeOf(temp + "/vsx128/c"), 0755);
  EXPECT_EQ(ModeOf(temp + "/vsx128/c/vsx10"), 0700);
  EXPECT_TRUE(FileExists(Resolve("c:\\vsx.dat")));
}

// Drive C: lies below the home folder, which is never made: one that is
// not there, or is no folder, is refused before anything is made, whether
// the run would change the drive or only read it.
TEST_F(PrepareDriveTest, AHomeFolderThatIsNotThereIsRefusedWithNothingMade) {
  Touch(temp + "/file");
  unsetenv("XDG_DATA_HOME");
  for (const DriveUse use : {DriveUse::kChange, DriveUse::kRead}) {
    for (const std::string& home : {temp + "/gone/x", temp + "/file"}) {
      SCOPED_TRACE(home);
      setenv("HOME", home.c_str(), 1);
      try {
        PrepareDrive({}, use);
        ADD_FAILURE() << "no run-time error";
      } catch (const RunTimeError& error) {
        EXPECT_EQ(error.code, kDosPathNotFound);
        EXPECT_NE(error.line.find("the home folder " + home + " (HOME) is not there"),
                  std::string::npos)
            << error.line;
      }
      EXPECT_EQ(ModeOf(temp + "/gone"), -1);
    }
  }
}

// A run that only reads the drive makes no folder, under the home folder
// or XDG_DATA_HOME; one that changes it makes them.
TEST_F(PrepareDriveTest, OnlyReadingMakesNoFolder) {
  setenv("HOME", temp.c_str(), 1);
  unsetenv("XDG_DATA_HOME");
  PrepareDrive({}, DriveUse::kRead);
  EXPECT_EQ(DriveRoot(), temp + "/.local/share/vsx128/c");
  EXPECT_EQ(ModeOf(temp + "/.local"), -1);
  setenv("XDG_DATA_HOME", (temp + "/data").c_str(), 1);
  PrepareDrive({}, DriveUse::kRead);
  EXPECT_EQ(ModeOf(temp + "/data"), -1);
  PrepareDrive({}, DriveUse::kChange);
  EXPECT_EQ(ModeOf(temp + "/data/vsx128/c/vsx10"), 0700);
}

TEST_F(PrepareDriveTest, FileInPlaceOfDriveIsRunTimeError) {
  ASSERT_EQ(mkdir((temp + "/vsx128").c_str(), 0700), 0);
  // A plain file takes the name the drive folder needs, so the folder can be neither made nor
  // used.
  Touch(temp + "/vsx128/c");
  setenv("XDG_DATA_HOME", temp.c_str(), 1);
  try {
    PrepareDrive();
    FAIL() << "no run-time error";
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.code, kDosPathNotFound);
  }
}

}  // namespace
}  // namespace vsx
