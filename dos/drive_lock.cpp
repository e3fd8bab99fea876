#include "dos/drive_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "dos/dos_path.h"

namespace vsx {
namespace {

// The file that `hostPath` leads to, links followed, as a real path; for a
// name not there yet, the name in its folder's real path.
std::optional<std::string> RealTarget(const std::string& hostPath) {
  char resolved[PATH_MAX];
  if (realpath(hostPath.c_str(), resolved) != nullptr) return std::string(resolved);
  const std::size_t slash = hostPath.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : hostPath.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
  if (realpath(folder.c_str(), resolved) == nullptr) return std::nullopt;
  return std::string(resolved) + "/" + name;
}

std::string FolderOf(const std::string& realPath) {
  const std::size_t slash = realPath.rfind('/');
  return slash == 0 ? "/" : realPath.substr(0, slash);
}

bool Unsupported(int error) {
  return error == ENOLCK || error == EINVAL || error == EOPNOTSUPP || error == ENOSYS;
}

template <typename Call>
int Retried(Call call) {
  int result;
  do {
    result = call();
  } while (result != 0 && errno == EINTR);
  return result;
}

[[noreturn]] void Refuse(std::string_view dosPath, std::string reason) {
  throw LockRefused{RunTimeErrorFor(kDosAccessDenied, dosPath), std::string(dosPath),
                    std::move(reason)};
}

// The fcntl lock on the target file: held once the path still names the
// file locked, since the holder before may have named a new file over it.
int LockTargetFile(const std::string& target, std::string_view dosPath, int flockError) {
  const std::string flockWhy = std::string("flock: ") + std::strerror(flockError);
  for (;;) {
    const int fd = open(target.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      if (errno == ENOENT) {
        Refuse(dosPath, "the file system refuses locks (" + flockWhy +
                            "), and there is no file yet to lock instead");
      }
      FailFileOperation(errno, dosPath, FileAction::kWrite);
    }
    struct stat held;
    if (fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
      close(fd);
      FailWithCode(kDosAccessDenied, dosPath);
    }
    struct flock range {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    if (Retried([&] { return fcntl(fd, F_OFD_SETLKW, &range); }) != 0) {
      const int error = errno;
      close(fd);
      Refuse(dosPath, "the file system refuses locks (" + flockWhy +
                          ", fcntl: " + std::strerror(error) + ")");
    }
    struct stat now;
    if (stat(target.c_str(), &now) == 0 && now.st_dev == held.st_dev && now.st_ino == held.st_ino) {
      return fd;
    }
    close(fd);
  }
}

}  // namespace

DriveLock::DriveLock(std::string_view dosPath) {
  const std::optional<std::string> host = HostPath(dosPath);
  if (!host) return;
  const std::optional<std::string> target = RealTarget(*host);
  if (!target) return;
  const int folder = open(FolderOf(*target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return;
  if (Retried([&] { return flock(folder, LOCK_EX); }) == 0) {
    fd_ = folder;
    return;
  }
  const int error = errno;
  close(folder);
  if (!Unsupported(error)) {
    Refuse(dosPath, std::string("flock: ") + std::strerror(error));
  }
  fd_ = LockTargetFile(*target, dosPath, error);
}

DriveLock::~DriveLock() {
  // Closing the only descriptor of this open file description releases
  // the lock, of either kind.
  if (fd_ >= 0) close(fd_);
}

}  // namespace vsx
