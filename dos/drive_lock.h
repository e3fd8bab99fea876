// One advisory lock for drive C:, so that two programs on the same drive
// (two terminals, or the menus and the command line) never interleave
// their changes to the files in c:\vsx10 and the private key file.
//
// The lock is `flock` on the folder c:\vsx10 itself: there is no lock file
// to create or leave behind, and any program that locks the same folder
// the same way waits for this one. flock belongs to an open file
// description, so every `DriveLock` opens the folder anew: two threads of
// one process, each with its own `DriveLock`, exclude each other as two
// processes do. A thread must not take a second `DriveLock` while it holds
// one; it would wait for itself.
#pragma once

namespace vsx {

inline constexpr char kDriveLockFolder[] = "c:\\vsx10";

// Held from construction to destruction; waits, without a limit, while
// another holder has it. Each holder's step is short (a read of the book
// and its rewrite, or two renames), so the wait is too.
//
// Where the folder cannot be opened (it is missing) nothing is locked: the
// work that follows fails on its own with the error that says why. Where
// the file system cannot lock, the work goes on unguarded rather than not
// at all.
class DriveLock {
 public:
  DriveLock();
  ~DriveLock();
  DriveLock(const DriveLock&) = delete;
  DriveLock& operator=(const DriveLock&) = delete;

  // Whether the lock is held (false in the two cases above).
  bool Held() const { return held_; }

 private:
  int fd_ = -1;
  bool held_ = false;
};

}  // namespace vsx
