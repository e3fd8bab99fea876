#include "dos/work_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "dos/dos_path.h"
#include "dos/file_guards.h"
#include "dos/file_identity.h"
#include "dos/host_file.h"
#include "dos/swept_folders.h"

namespace vsx {

namespace {

// The two locks on `fd`: the `flock`, and the open file description's
// `fcntl` lock, which unlike a process's is its own, so that two
// descriptors of one process exclude each other and closing another
// descriptor of the file keeps it. Exclusive or shared, waiting or not: 0
// or -1 with errno (EWOULDBLOCK or EAGAIN, or EACCES, where another
// holds it).
int TakeFlock(int fd, bool exclusive, bool wait) {
  const int kind = (exclusive ? LOCK_EX : LOCK_SH) | (wait ? 0 : LOCK_NB);
  return RetriedOnSignal([&] { return flock(fd, kind); });
}
int TakeRangeLock(int fd, bool exclusive, bool wait) {
  struct flock range {};
  range.l_type = exclusive ? F_WRLCK : F_RDLCK;
  range.l_whence = SEEK_SET;
  return RetriedOnSignal([&] { return fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &range); });
}

// What one kind of lock tells the sweep of a work file.
enum class Seen { kFree, kHeld, kUnknown };
Seen Try(int result) {
  if (result == 0) return Seen::kFree;
  return errno == EWOULDBLOCK || errno == EAGAIN || errno == EACCES ? Seen::kHeld : Seen::kUnknown;
}

// Whether no run holds the open work file `fd`: neither lock is held by
// another, and at least one was had. A kind that the file system refuses
// tells nothing, as no run could take it there either.
bool NoneHolds(int fd, bool exclusive) {
  const Seen flocked = Try(TakeFlock(fd, exclusive, false));
  if (flocked == Seen::kHeld) return false;
  const Seen ranged = Try(TakeRangeLock(fd, exclusive, false));
  if (ranged == Seen::kHeld) return false;
  return flocked == Seen::kFree || ranged == Seen::kFree;
}

FileIdentity IdentityOf(const struct stat& st) {
  return {st.st_dev, st.st_ino};
}

// The sweep's own descriptor of the work file `name` in `dirFd`, opened
// as a lock needs it (NFS takes a shared lock only on a descriptor open
// for reading, an exclusive one only on one open for writing), never
// through a link and never waiting on a pipe put there: -1 where it
// cannot be opened. `exclusive` tells which lock the descriptor takes.
int OpenToLock(int dirFd, const char* name, bool& exclusive) {
  constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  exclusive = false;
  const int fd = openat(dirFd, name, O_RDONLY | kFlags);
  if (fd >= 0 || errno != EACCES) return fd;
  // A file its run made write-only can still be locked by its writer.
  exclusive = true;
  return openat(dirFd, name, O_WRONLY | kFlags);
}

// What makes a work file in a folder old enough to go.
struct SweepRule {
  // Where the lock may not reach every holder: the latest time a file
  // may have been written last and still go.
  std::optional<time_t> writtenBy;
};

// Removes the work file `name` in `dirFd` if it is a regular file of the
// user's own that no run holds (and old enough, where `rule` asks), while
// holding its lock, and only if the name still leads to the file locked.
// Its age and its identity are the server's, where there is one.
void RemoveIfLeft(int dirFd, const char* name, const SweepRule& rule, uid_t user) {
  struct stat named;
  if (!AttributesNow(dirFd, name, named) || !S_ISREG(named.st_mode) || named.st_uid != user ||
      (rule.writtenBy && named.st_mtime > *rule.writtenBy)) {
    return;
  }
  bool exclusive = false;
  const FdGuard file(OpenToLock(dirFd, name, exclusive));
  struct stat opened;
  if (!file.IsOpen() || fstat(file.Get(), &opened) != 0 ||
      IdentityOf(opened) != IdentityOf(named)) {
    return;
  }
  if (!NoneHolds(file.Get(), exclusive)) return;
  struct stat now;
  if (!AttributesNow(dirFd, name, now) || IdentityOf(now) != IdentityOf(opened)) {
    return;
  }
  unlinkat(dirFd, name, 0);
}

// The file system's clock, as the times of a file just made there show
// it, or this machine's where that is earlier: a file's age is then never
// taken for more than either clock makes it. A server whose clock is
// behind this machine's stamps a fresh file with an earlier time.
time_t Now(int madeFd) {
  const time_t here = time(nullptr);
  struct stat st;
  if (madeFd < 0 || fstat(madeFd, &st) != 0) return here;
  return std::min(here, st.st_mtime);
}

// A work file made in `dirFd` for the sweep's clock alone, and removed
// again: -1 where none can be made (where no name can be removed either).
int ClockFile(int dirFd, std::string& name) {
  for (int attempt = 0; attempt < kWorkNameTries; ++attempt) {
    name = NewWorkName();
    const int fd = openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Removes the work files that no run holds from the folder `dirFd`; the
// times of `madeFd`, a file just made there, if any, are the file
// system's clock.
void RemoveLeftoverWorkFilesAt(int dirFd, int madeFd) {
  SweepRule rule;
  FdGuard clock;
  std::string clockName;
  if (!LocksReachEveryHolder(dirFd)) {
    if (madeFd < 0) {
      clock = FdGuard(ClockFile(dirFd, clockName));
      if (!clock.IsOpen()) return;
      LockWorkFile(clock.Get());
      madeFd = clock.Get();
    }
    rule.writtenBy = Now(madeFd) - kLeftoverAgeSeconds;
  }
  const int listed = dup(dirFd);
  if (listed >= 0) {
    if (DIR* dir = fdopendir(listed)) {
      rewinddir(dir);
      const uid_t user = geteuid();
      while (const dirent* entry = readdir(dir)) {
        if (IsWorkName(entry->d_name)) RemoveIfLeft(dirFd, entry->d_name, rule, user);
      }
      closedir(dir);
    } else {
      close(listed);
    }
  }
  if (clock.IsOpen()) unlinkat(dirFd, clockName.c_str(), 0);
}

}  // namespace

int LockWorkFile(int fd) {
  // One kind had is enough: a sweep finds the file held by it.
  const int flocked = TakeFlock(fd, true, true) == 0 ? 0 : errno;
  if (TakeRangeLock(fd, true, true) == 0) return 0;
  return flocked;
}

bool LocksReachEveryHolder(int fd) {
  // File systems on a disk or in the memory of this machine, whose locks
  // its kernel keeps.
  constexpr unsigned long kLocal[] = {kExtFileSystem,  kXfsFileSystem,   kBtrfsFileSystem,
                                      kF2fsFileSystem, kTmpfsFileSystem, kRamfsFileSystem,
                                      kFatFileSystem,  kExfatFileSystem};
  return FileSystemTypeIn(fd, kLocal);
}

void RemoveLeftoverWorkFiles() {
  for (const std::string_view folder : {"c:\\", "c:\\vsx10"}) {
    const std::optional<HostPath> host = HostPathOf(folder);
    if (!host) continue;
    const FdGuard dir(open(host->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.IsOpen()) RemoveLeftoverWorkFilesAt(dir.Get(), -1);
  }
}

void SweepLeftoverWorkFilesOnce(int dirFd, const FileIdentity& folder, int madeFd) {
  if (!FirstSeenToSweep(folder)) return;
  RemoveLeftoverWorkFilesAt(dirFd, madeFd);
}

}  // namespace vsx
