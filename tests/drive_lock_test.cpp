// The drive lock: one holder at a time, whether the other is a thread of
// this process or another program, on the folder that holds the file's
// target, and nothing left in the folder.
#include "dos/drive_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/program_test.h"

namespace vsx {
namespace {

using testing::ProgramTest;

class DriveLockTest : public ProgramTest {
 protected:
  static constexpr char kBook[] = "c:\\vsx10\\records.dat";
  std::string Folder() const { return driveC + "/vsx10"; }
  // Whether another program could take the lock on `folder` right now
  // (flock(1), without waiting).
  bool FreeForAnotherProgram(const std::string& folder) const {
    return std::system(("flock -n '" + folder + "' true").c_str()) == 0;
  }
  bool FreeForAnotherProgram() const { return FreeForAnotherProgram(Folder()); }
};

TEST_F(DriveLockTest, ASecondHolderWaitsForTheFirstWhetherThreadOrProgram) {
  if (std::system("command -v flock >/dev/null") != 0) GTEST_SKIP() << "flock(1) is missing";
  ASSERT_TRUE(FreeForAnotherProgram());
  std::optional<DriveLock> first;
  first.emplace(kBook);
  ASSERT_TRUE(first->Held());
  EXPECT_FALSE(FreeForAnotherProgram());

  std::atomic<bool> released{false};
  bool secondSawRelease = false;
  bool secondHeld = false;
  std::thread second([&] {
    const DriveLock lock(kBook);
    secondHeld = lock.Held();
    secondSawRelease = released.load();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  released = true;
  first.reset();
  second.join();
  EXPECT_TRUE(secondHeld);
  EXPECT_TRUE(secondSawRelease) << "the second holder did not wait for the first";

  EXPECT_TRUE(FreeForAnotherProgram());
  EXPECT_EQ(Listing(Folder()), std::vector<std::string>{});
}

// Two drives whose books are links to one file: each holder locks the
// folder of that file, so the two programs exclude each other.
TEST_F(DriveLockTest, ABookThatIsALinkIsLockedWhereItsFileIs) {
  if (std::system("command -v flock >/dev/null") != 0) GTEST_SKIP() << "flock(1) is missing";
  const std::string shared = tempRoot + "/shared";
  ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
  WriteFile(shared + "/records.dat", "");
  ASSERT_EQ(symlink((shared + "/records.dat").c_str(), (Folder() + "/records.dat").c_str()), 0);
  {
    const DriveLock lock(kBook);
    ASSERT_TRUE(lock.Held());
    EXPECT_FALSE(FreeForAnotherProgram(shared));
    EXPECT_TRUE(FreeForAnotherProgram()) << "the link's own folder was locked";
  }
  EXPECT_TRUE(FreeForAnotherProgram(shared));
}

TEST_F(DriveLockTest, WithoutTheFolderNothingIsLockedOrMade) {
  ASSERT_EQ(rmdir(Folder().c_str()), 0);
  {
    const DriveLock lock(kBook);
    EXPECT_FALSE(lock.Held());
  }
  EXPECT_EQ(Listing(driveC), std::vector<std::string>{});
}

}  // namespace
}  // namespace vsx
