#include "dos/new_name.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "dos/file_guards.h"
#include "dos/host_file.h"
#include "dos/output_file.h"
#include "dos/work_files.h"

namespace vsx {
namespace {

// A switch of the whole process, for tests of file systems that refuse
// links; `ResetProgramState` sets it back.
bool claimsOnly = false;

// A file system without the no-replace rename answers so.
bool NoReplaceUnknown(int error) {
  return error == EINVAL || error == ENOSYS;
}

// A file system that has no links: each says so its own way (EPERM is the
// documented one; FUSE daemons give ENOSYS, EOPNOTSUPP, EROFS or EXDEV).
bool LinksRefused(int error) {
  return error == EPERM || error == EOPNOTSUPP || error == ENOSYS || error == EROFS ||
         error == EXDEV;
}

// Failures of the disk itself, which no other way would avoid.
bool DiskFailure(int error) {
  return error == ENOSPC || error == EDQUOT || error == EIO;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The name is taken; a claim a stopped run left there is named over. Its
// age is told by the file system's clock, which on a network file system
// is the server's: the work file `from` was written just now by it.
NewNameResult TakenOrLeftClaim(int dirFd, const char* from, const char* to) {
  struct stat work;
  struct stat there;
  const time_t now =
      AttributesNow(dirFd, from, work) ? std::min(time(nullptr), work.st_mtime) : time(nullptr);
  if (!AttributesNow(dirFd, to, there) || !IsLeftClaim(there, now)) {
    errno = EEXIST;
    return NewNameResult::kTaken;
  }
  return renameat(dirFd, from, dirFd, to) == 0 ? NewNameResult::kNamed : NewNameResult::kFailed;
}

// Way 3: the name claimed, then the work file renamed over the claim if it
// is still the claim.
NewNameResult ClaimAndRename(int dirFd, const char* from, const char* to) {
  // No permission bits: no program of the user's can open the claim to
  // write into it meanwhile, and a stop leaves it recognisable.
  FdGuard claim(openat(dirFd, to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0));
  if (!claim.IsOpen()) {
    if (errno == EEXIST) return TakenOrLeftClaim(dirFd, from, to);
    return DiskFailure(errno) ? NewNameResult::kFailed : NewNameResult::kNoWay;
  }
  struct stat mine;
  if (fstat(claim.Get(), &mine) != 0) return NewNameResult::kFailed;
  // Closed before the rename: a FUSE daemon may move a file that is still
  // open aside to a hidden name of its own before renaming over it.
  if (claim.Close() != 0) return NewNameResult::kFailed;
  const auto stillClaimed = [&] {
    struct stat there;
    return AttributesNow(dirFd, to, there) && SameFile(mine, there) && there.st_size == 0;
  };
  // Another program renamed a file of its own over the claim, or wrote
  // into it: the name is its now.
  if (!stillClaimed()) {
    errno = EEXIST;
    return NewNameResult::kTaken;
  }
  if (renameat(dirFd, from, dirFd, to) == 0) return NewNameResult::kNamed;
  const int error = errno;
  if (stillClaimed()) unlinkat(dirFd, to, 0);
  errno = error;
  return DiskFailure(error) ? NewNameResult::kFailed : NewNameResult::kNoWay;
}

}  // namespace

void UseClaimsOnly(bool only) {
  claimsOnly = only;
}

bool IsLeftClaim(const struct stat& st, time_t now) {
  return S_ISREG(st.st_mode) && (st.st_mode & 07777) == 0 && st.st_size == 0 && st.st_nlink == 1 &&
         st.st_uid == geteuid() && now - st.st_mtime >= kLeftoverAgeSeconds;
}

NewNameResult NameNewFile(int dirFd, const char* from, const char* to) {
  if (!claimsOnly) {
    if (renameat2(dirFd, from, dirFd, to, RENAME_NOREPLACE) == 0) return NewNameResult::kNamed;
    if (errno == EEXIST) return TakenOrLeftClaim(dirFd, from, to);
    if (!NoReplaceUnknown(errno)) return NewNameResult::kFailed;
    if (linkat(dirFd, from, dirFd, to, 0) == 0) return NewNameResult::kLinked;
    if (errno == EEXIST) return TakenOrLeftClaim(dirFd, from, to);
    if (!LinksRefused(errno)) return NewNameResult::kFailed;
  }
  return ClaimAndRename(dirFd, from, to);
}

}  // namespace vsx
