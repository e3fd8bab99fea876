#include "dos/lock_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "dos/drive_lock.h"
#include "dos/run_time_error.h"

namespace vsx {

int LockFileInFolder(int folderFd, const ResolvedPath& path, const ResolvedPath& lockFile,
                     std::string_view flockWhy) {
  const std::string_view dosPath = path.dos.Held();
  for (;;) {
    // Never through a link, and never blocking on a pipe planted there. It
    // holds nothing, so it takes the bits any new file gets (0666 less the
    // umask, or the folder's default ACL): where a folder is shared, its
    // members can open it to lock, as they can write the files it guards.
    const int fd = openat(folderFd, kLockFileName,
                          O_RDWR | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
      // A link there is refused as the open's ELOOP; it is no path missing.
      FailFileOperation(errno == ELOOP ? EACCES : errno, lockFile, FileAction::kWrite);
    }
    struct stat held;
    if (fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
      close(fd);
      FailWithCode(kDosAccessDenied, lockFile.dos);
    }
    struct flock range {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    const int locked = TakeLockTelling(
        [&](bool wait) { return fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &range); }, dosPath);
    if (locked != 0) {
      const int error = errno;
      close(fd);
      throw LockRefused(dosPath, "the file system refuses locks (" + std::string(flockWhy) +
                                     ", fcntl: " + std::strerror(error) + ")");
    }
    struct stat now;
    if (fstatat(folderFd, kLockFileName, &now, AT_SYMLINK_NOFOLLOW) == 0 &&
        now.st_dev == held.st_dev && now.st_ino == held.st_ino) {
      return fd;
    }
    close(fd);
  }
}

}  // namespace vsx
