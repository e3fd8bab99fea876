// The drive lock: one holder at a time, whether the other is a thread of
// this process or another program, and nothing left in the folder.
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
  std::string Folder() const { return driveC + "/vsx10"; }
  // Whether another program could take the lock right now (flock(1) on the
  // same folder, without waiting).
  bool FreeForAnotherProgram() const {
    return std::system(("flock -n '" + Folder() + "' true").c_str()) == 0;
  }
};

TEST_F(DriveLockTest, ASecondHolderWaitsForTheFirstWhetherThreadOrProgram) {
  if (std::system("command -v flock >/dev/null") != 0) GTEST_SKIP() << "flock(1) is missing";
  ASSERT_TRUE(FreeForAnotherProgram());
  std::optional<DriveLock> first;
  first.emplace();
  ASSERT_TRUE(first->Held());
  EXPECT_FALSE(FreeForAnotherProgram());

  std::atomic<bool> released{false};
  bool secondSawRelease = false;
  bool secondHeld = false;
  std::thread second([&] {
    const DriveLock lock;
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

TEST_F(DriveLockTest, WithoutTheFolderNothingIsLockedOrMade) {
  ASSERT_EQ(rmdir(Folder().c_str()), 0);
  {
    const DriveLock lock;
    EXPECT_FALSE(lock.Held());
  }
  EXPECT_EQ(Listing(driveC), std::vector<std::string>{});
}

}  // namespace
}  // namespace vsx
