// One advisory lock for a file that several programs change (the address
// book, the key pair), so that two programs never interleave their changes
// to it: two terminals, the menus and the command line, or two drives whose
// books are links to one file.
//
// The lock is taken on what every writer shares: `flock` on the real folder
// that holds the file's target, links followed, so that where flock works
// no lock file is made or left, and a rename of a new file over the old
// one inside it keeps the lock. flock belongs to an open file description, so every `DriveLock`
// opens the folder anew: two threads of one process, each with its own
// `DriveLock`, exclude each other as two processes do. A thread must not
// take a second `DriveLock` while it holds one; it would wait for itself.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "dos/resolved_path.h"
#include "dos/run_time_error.h"

namespace vsx {

// Thrown where no lock can be had: the file is then not changed at all.
// As a run-time error it is "access denied" on the file; the command line
// tells it apart with an exit code of its own.
// `path` is the DOS path of the file (CP437).
struct LockRefused : RunTimeError {
  LockRefused(std::string_view dosPath, std::string why)
      : RunTimeError(RunTimeErrorFor(kDosAccessDenied, dosPath)), reason(std::move(why)) {}

  std::string reason;  // why, for a message: "the file system refuses locks (...)"
};

// Held from construction to destruction; waits, without a limit, while
// another holder has it. Each holder's step is short (a read of the book
// and its rewrite, or two renames), so the wait is too.
//
// Where `flock` is refused as unsupported (ENOLCK, EINVAL, EOPNOTSUPP,
// ENOSYS, or EBADF, which NFS gives for a folder opened read-only, as on
// a file system without a working lock manager), the `fcntl` lock on a
// lock file in that folder is taken instead (dos/lock_file.h), made there
// on first use. Where neither can be had `LockRefused` is thrown. Where
// the folder itself is missing nothing is locked: the work that follows
// cannot write and fails on its own with the error that says why.
// What a program shows while it waits for a lock that another program
// holds: `waiting` once the lock was waited for `kLockNoticeMs` (with the
// DOS path of the file, CP437), and `had` when it is had after that. The
// command line tells it on standard error, the menus on the screen; unset,
// a wait is silent.
struct LockWaitNotice {
  std::function<void(const std::string& dosPath)> waiting;
  std::function<void()> had;
};
inline constexpr int kLockNoticeMs = 1000;
void SetLockWaitNotice(LockWaitNotice notice);

// Takes a lock through `take` (false: do not wait; true: wait), which gives
// 0, or -1 with errno, EWOULDBLOCK or EAGAIN (or EACCES) where another
// holds it. Tries without waiting for `kLockNoticeMs`, then tells the
// notice and waits. The result of the last call, errno kept.
int TakeLockTelling(const std::function<int(bool wait)>& take, std::string_view dosPath);

class DriveLock {
 public:
  // `path`: the file the holder will change, as the holder found it, so
  // that the folder locked is the folder of the file changed.
  explicit DriveLock(const ResolvedPath& path);
  ~DriveLock();
  DriveLock(const DriveLock&) = delete;
  DriveLock& operator=(const DriveLock&) = delete;

  // Whether the lock is held (false only where the folder is missing).
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace vsx
