// The drive lock: one holder at a time, whether the other is a thread of
// this process or another program, on the folder that holds the file's
// target, and nothing left in the folder; and the lock file that serves
// where the file system refuses flock.
#include "dos/drive_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "dos/lock_file.h"
#include "tests/support/needed_tool.h"
#include "tests/support/program_test.h"

namespace vsx {
namespace {

using testing::ProgramTest;

// How long a thread may take to reach its lock, or to have it once it is
// free; the test fails naming what it waited for rather than hanging.
constexpr auto kDeadline = std::chrono::seconds(20);

class DriveLockTest : public ProgramTest {
 protected:
  static constexpr char kBook[] = "c:\\vsx10\\records.dat";
  std::string Folder() const { return driveC + "/vsx10"; }
  ino_t Inode(const std::string& path) const {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st.st_ino;
  }
  // Whether another program could take the lock on `folder` right now
  // (flock(1), without waiting).
  bool FreeForAnotherProgram(const std::string& folder) const {
    return std::system(("flock -n '" + folder + "' true").c_str()) == 0;
  }
  bool FreeForAnotherProgram() const { return FreeForAnotherProgram(Folder()); }

  // A holder in a thread of its own; `done` says whether it has the lock
  // yet.
  struct Waiter {
    std::atomic<bool> done{false};
    std::atomic<pid_t> tid{0};
    int fd = -1;
    std::thread thread;
  };
  static void StartWaiter(Waiter& waiter, std::function<void()> take) {
    waiter.thread = std::thread([&waiter, take = std::move(take)] {
      waiter.tid = static_cast<pid_t>(::syscall(SYS_gettid));
      take();
      waiter.done = true;
    });
  }
  // Waits until the waiter has the lock or sleeps waiting for the lock of
  // the file numbered `inode`, so that what a test does next meets it in
  // that wait however late the thread was scheduled.
  static void UntilWaiting(const Waiter& waiter, ino_t inode) {
    const auto until = std::chrono::steady_clock::now() + kDeadline;
    while (!waiter.done && !(waiter.tid != 0 && WaitsForLockOf(waiter.tid, inode))) {
      ASSERT_LT(std::chrono::steady_clock::now(), until)
          << "the waiter never came to wait for the lock of inode " << inode;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  // Joins the waiter once it has the lock. One that never gets it would
  // hang the test, and a thread cannot be stopped: the test binary ends
  // with a message that says what never came.
  static void JoinOnceHeld(Waiter& waiter) {
    const auto until = std::chrono::steady_clock::now() + kDeadline;
    while (!waiter.done) {
      if (std::chrono::steady_clock::now() >= until) {
        std::fprintf(stderr, "FAIL: the waiter never got the lock once it was free\n");
        std::_Exit(1);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    waiter.thread.join();
  }
  // Whether thread `tid` of this process sleeps in a blocking lock of the
  // file numbered `inode`: its call, as /proc shows it while it sleeps, is
  // flock(fd, LOCK_EX) or fcntl(fd, F_OFD_SETLKW, ...) on a descriptor of
  // that file.
  static bool WaitsForLockOf(pid_t tid, ino_t inode) {
    std::ifstream call("/proc/self/task/" + std::to_string(tid) + "/syscall");
    long number = -1;
    std::string fd;
    std::string command;
    if (!(call >> number >> fd >> command)) return false;
    const long argument = std::stol(command, nullptr, 16);
    if (!(number == SYS_flock && argument == LOCK_EX) &&
        !(number == SYS_fcntl && argument == F_OFD_SETLKW)) {
      return false;
    }
    struct stat target {};
    return stat(("/proc/self/fd/" + std::to_string(std::stol(fd, nullptr, 16))).c_str(), &target) ==
               0 &&
           target.st_ino == inode;
  }
};

TEST_F(DriveLockTest, ASecondHolderWaitsForTheFirstWhetherThreadOrProgram) {
  VSX_NEED_TOOL("flock");
  ASSERT_TRUE(FreeForAnotherProgram());
  std::optional<DriveLock> first;
  first.emplace(Resolve(kBook));
  ASSERT_TRUE(first->Held());
  EXPECT_FALSE(FreeForAnotherProgram());

  std::atomic<bool> released{false};
  bool secondSawRelease = false;
  bool secondHeld = false;
  Waiter second;
  StartWaiter(second, [&] {
    const DriveLock lock(Resolve(kBook));
    secondHeld = lock.Held();
    secondSawRelease = released.load();
  });
  UntilWaiting(second, Inode(Folder()));
  released = true;
  first.reset();
  JoinOnceHeld(second);
  EXPECT_TRUE(secondHeld);
  EXPECT_TRUE(secondSawRelease) << "the second holder did not wait for the first";

  EXPECT_TRUE(FreeForAnotherProgram());
  EXPECT_EQ(Listing(Folder()), std::vector<std::string>{});
}

// Two drives whose books are links to one file: each holder locks the
// folder of that file, so the two programs exclude each other.
TEST_F(DriveLockTest, ABookThatIsALinkIsLockedWhereItsFileIs) {
  VSX_NEED_TOOL("flock");
  const std::string shared = tempRoot + "/shared";
  ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
  WriteFile(shared + "/records.dat", "");
  ASSERT_EQ(symlink((shared + "/records.dat").c_str(), (Folder() + "/records.dat").c_str()), 0);
  {
    const DriveLock lock(Resolve(kBook));
    ASSERT_TRUE(lock.Held());
    EXPECT_FALSE(FreeForAnotherProgram(shared));
    EXPECT_TRUE(FreeForAnotherProgram()) << "the link's own folder was locked";
  }
  EXPECT_TRUE(FreeForAnotherProgram(shared));
}

TEST_F(DriveLockTest, WithoutTheFolderNothingIsLockedOrMade) {
  ASSERT_EQ(rmdir(Folder().c_str()), 0);
  {
    const DriveLock lock(Resolve(kBook));
    EXPECT_FALSE(lock.Held());
  }
  EXPECT_EQ(Listing(driveC), std::vector<std::string>{});
}

// The fallback's lock file is reached here directly, as no file system of
// the test machine refuses flock; the command-line runs with flock refused
// by injection are in tests/reliability/two_programs_test.sh.
class LockFileTest : public DriveLockTest {
 protected:
  void SetUp() override {
    DriveLockTest::SetUp();
    folderFd_ = open(Folder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folderFd_, 0);
  }
  void TearDown() override {
    close(folderFd_);
    DriveLockTest::TearDown();
  }
  int Lock() const {
    return LockFileInFolder(folderFd_, Resolve(kBook), ResolveHost(LockPath()), "flock: refused");
  }
  std::string LockPath() const { return Folder() + "/" + kLockFileName; }
  void StartWaiter(Waiter& waiter) const {
    DriveLockTest::StartWaiter(waiter, [this, &waiter] { waiter.fd = Lock(); });
  }
  int folderFd_ = -1;
};

// With no book yet the lock is still to be had: the lock file is made with
// the bits of any new file (0666 less the umask), a second holder waits for
// the first, and the lock file stays (it is never
// replaced, so that every program locks the same file).
TEST_F(LockFileTest, MadeOnFirstUseItExcludesASecondHolderAndStays) {
  ASSERT_FALSE(Exists(Host(kBook)));
  int first = Lock();
  struct stat made {};
  ASSERT_EQ(stat(LockPath().c_str(), &made), 0);
  EXPECT_TRUE(S_ISREG(made.st_mode));
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(made.st_mode & 07777, 0666u & ~mask);

  Waiter second;
  StartWaiter(second);
  UntilWaiting(second, made.st_ino);
  EXPECT_FALSE(second.done) << "the second holder did not wait for the first";
  close(first);
  JoinOnceHeld(second);
  EXPECT_TRUE(second.done);
  close(second.fd);

  struct stat kept {};
  ASSERT_EQ(stat(LockPath().c_str(), &kept), 0);
  EXPECT_EQ(kept.st_ino, made.st_ino);
  EXPECT_EQ(Listing(Folder()), std::vector<std::string>{kLockFileName});
}

// A holder that opened the lock file before another file was put at its
// name, and got that old file's lock, locked a file nobody else sees: it
// must then take the lock of the file at the name, and so wait for the
// program that holds that one.
TEST_F(LockFileTest, AFileReplacedAtTheNameIsNotLockedStale) {
  int first = Lock();
  struct stat old {};
  ASSERT_EQ(stat(LockPath().c_str(), &old), 0);
  Waiter second;
  StartWaiter(second);
  UntilWaiting(second, old.st_ino);  // on the file that is about to be replaced
  const std::string replacement = Folder() + "/new";
  WriteFile(replacement, "");
  ASSERT_EQ(rename(replacement.c_str(), LockPath().c_str()), 0);
  int third = Lock();  // the file now at the name is free: taken at once
  struct stat now {};
  ASSERT_EQ(stat(LockPath().c_str(), &now), 0);
  close(first);
  // Woken with the old file's lock, the second holder must go on to wait
  // for the lock of the file now at the name.
  UntilWaiting(second, now.st_ino);
  EXPECT_FALSE(second.done) << "the lock of a file no longer at the name was taken as held";
  close(third);
  JoinOnceHeld(second);
  EXPECT_TRUE(second.done);
  close(second.fd);
}

}  // namespace
}  // namespace vsx
