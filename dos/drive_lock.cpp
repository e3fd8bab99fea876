#include "dos/drive_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "dos/dos_path.h"

namespace vsx {

DriveLock::DriveLock() {
  const std::optional<std::string> folder = HostPath(kDriveLockFolder);
  if (!folder) return;
  fd_ = open(folder->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) return;
  int result;
  do {
    result = flock(fd_, LOCK_EX);
  } while (result != 0 && errno == EINTR);
  held_ = result == 0;
}

DriveLock::~DriveLock() {
  // Closing the only descriptor of this open file description releases
  // the lock.
  if (fd_ >= 0) close(fd_);
}

}  // namespace vsx
