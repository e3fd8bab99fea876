/*
 * Checks that a BackgroundRelease keeps an erased file open in a separate process, and that the
 * file is let go once the release object is destroyed. The fixture points the drive root at a
 * fresh directory under /tmp holding one 256 KiB file, so DOS names resolve there, and puts the
 * old root back afterwards. Who holds the file is read from the descriptor links under /proc,
 * which still name the file after the erase, so the tests need Linux.
 */
#include "dos/background_release.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "dos/dos_path.h"
#include "dos/file_operations.h"
#include "dos/input_file.h"

namespace vsx {
namespace {

namespace fs = std::filesystem;

class BackgroundReleaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Saved before anything can fail: TearDown runs even when the assertion below ends SetUp, and
    // it would otherwise set an empty root.
    savedRoot_ = DriveRoot();
    char pattern[] = "/tmp/vsx-release-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    SetDriveRoot(root_);
    std::ofstream(Host(), std::ios::binary) << std::string(256 * 1024, 'x');
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
    SetDriveRoot(savedRoot_);
  }

  std::string Host() const { return root_ + "/big.vsx"; }
  static constexpr const char* kName = "c:\\big.vsx";

  // The processes other than this one with a descriptor of the file at
  // `host`, erased or not.
  static std::vector<pid_t> OtherHolders(const std::string& host) {
    std::vector<pid_t> holders;
    std::error_code error;
    for (const fs::directory_entry& process : fs::directory_iterator("/proc", error)) {
      const std::string pidText = process.path().filename().string();
      if (pidText.find_first_not_of("0123456789") != std::string::npos) continue;
      const pid_t pid = std::atoi(pidText.c_str());
      if (pid == getpid()) continue;
      // A process may end during the scan, or keep its descriptors unreadable to this user; the
      // error code then gives an empty range instead of an exception.
      std::error_code gone;
      for (const fs::directory_entry& fd : fs::directory_iterator(process.path() / "fd", gone)) {
        std::error_code unread;
        const std::string target = fs::read_symlink(fd.path(), unread).string();
        // Linux adds " (deleted)" to the link target once the name is gone, so both forms count as
        // the same file.
        if (target == host || target == host + " (deleted)") {
          holders.push_back(pid);
          break;
        }
      }
    }
    return holders;
  }

  static bool NoOtherHolderWithin(const std::string& host, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!OtherHolders(host).empty()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

 private:
  std::string root_;
  std::string savedRoot_;
};

TEST_F(BackgroundReleaseTest, HelperHoldsOnlyTheErasedFileUntilTheReleaseGoes) {
  std::optional<InputFile> source = InputFile::Open(kName);
  std::optional<BackgroundRelease> release =
      BackgroundRelease::ForFile(kName, source->Identity(), 1);
  ASSERT_TRUE(release->HasHelper());
  EraseFile(kName);
  EXPECT_FALSE(fs::exists(Host()));

  const std::vector<pid_t> holders = OtherHolders(Host());
  ASSERT_EQ(holders.size(), 1U);
  const pid_t helper = holders[0];
  // Out of the terminal's signals, nobody's child here to wait for, and
  // holding nothing but the file and its signal to let go.
  EXPECT_NE(getsid(helper), getsid(0));
  int status = 0;
  // With no child at all waitpid fails with ECHILD; a helper that was still a child would give 0
  // while it runs.
  EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
  std::size_t descriptors = 0;
  for ([[maybe_unused]] const auto& fd :
       fs::directory_iterator("/proc/" + std::to_string(helper) + "/fd")) {
    ++descriptors;
  }
  EXPECT_EQ(descriptors, 2U);

  // The program's own descriptor going first leaves the last one to the
  // helper, which keeps it until told.
  source.reset();
  // Time for the helper to let go too early, should its hold depend on the source's descriptor.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(OtherHolders(Host()), holders);
  release.reset();
  EXPECT_TRUE(NoOtherHolderWithin(Host(), std::chrono::seconds(10)));
}

TEST_F(BackgroundReleaseTest, NoHelperForASmallFileAnotherFileOrNoFile) {
  const FileIdentity identity = *IdentityOf(kName);
  std::ofstream(Host() + ".other") << "other";
  const FileIdentity other = *IdentityOf("c:\\big.vsx.other");
  struct Case {
    const char* what;
    const char* name;
    FileIdentity identity;
    std::int64_t worthBytes;
  };
  // Each row breaks one condition and keeps the others: 2^40 bytes is far over the file's 262144,
  // while the other two rows ask for only 1 byte so that size cannot be the cause.
  const Case cases[] = {
      {"smaller than worth a helper", kName, identity, std::int64_t{1} << 40},
      {"the name is another file now", kName, other, 1},
      {"no such file", "c:\\missing.vsx", identity, 1},
  };
  for (const Case& c : cases) {
    const BackgroundRelease release = BackgroundRelease::ForFile(c.name, c.identity, c.worthBytes);
    EXPECT_FALSE(release.HasHelper()) << c.what;
    EXPECT_TRUE(OtherHolders(Host()).empty()) << c.what;
  }
}

}  // namespace
}  // namespace vsx
