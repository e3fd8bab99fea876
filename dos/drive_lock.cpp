#include "dos/drive_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "dos/dos_path.h"
#include "dos/host_file.h"
#include "dos/lock_file.h"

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
  return error == ENOLCK || error == EINVAL || error == EOPNOTSUPP || error == ENOSYS ||
         error == EBADF;
}

// Global, as the locks are: any layer may take one. Its owner sets it, the
// shell while it lives or the command line for its run, and
// `ResetProgramState` clears it.
LockWaitNotice lockWaitNotice;

bool HeldByAnother(int error) {
  return error == EWOULDBLOCK || error == EAGAIN || error == EACCES;
}

}  // namespace

void SetLockWaitNotice(LockWaitNotice notice) {
  lockWaitNotice = std::move(notice);
}

int TakeLockTelling(const std::function<int(bool wait)>& take, std::string_view dosPath) {
  constexpr int kPollMs = 20;
  const auto tried = [&](bool wait) { return RetriedOnSignal([&] { return take(wait); }); };
  for (int waited = 0; waited < kLockNoticeMs; waited += kPollMs) {
    const int result = tried(false);
    if (result == 0 || !HeldByAnother(errno)) return result;
    usleep(kPollMs * 1000);
  }
  if (lockWaitNotice.waiting) lockWaitNotice.waiting(std::string(dosPath));
  const int result = tried(true);
  const int error = errno;
  if (lockWaitNotice.had) lockWaitNotice.had();
  errno = error;
  return result;
}

DriveLock::DriveLock(const ResolvedPath& path) {
  const std::string_view dosPath = path.dos.Held();
  if (!path.host) return;
  const std::optional<std::string> target = RealTarget(path.host->Bytes());
  if (!target) return;
  const int folder = open(FolderOf(*target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return;
  const auto takeFlock = [folder](bool wait) {
    return flock(folder, LOCK_EX | (wait ? 0 : LOCK_NB));
  };
  if (TakeLockTelling(takeFlock, dosPath) == 0) {
    fd_ = folder;
    return;
  }
  const int error = errno;
  const std::string flockWhy = std::string("flock: ") + std::strerror(error);
  if (!Unsupported(error)) {
    close(folder);
    throw LockRefused(dosPath, flockWhy);
  }
  try {
    // A fault at the lock file names the lock file, in the folder locked.
    const ResolvedPath lockFile = ResolveHost(FolderOf(*target) + "/" + kLockFileName);
    fd_ = LockFileInFolder(folder, path, lockFile, flockWhy);
  } catch (...) {
    close(folder);
    throw;
  }
  close(folder);
}

DriveLock::~DriveLock() {
  // Closing the only descriptor of this open file description releases
  // the lock, of either kind.
  if (fd_ >= 0) close(fd_);
}

}  // namespace vsx
