/*
 * A move leaves -1 or an empty string in its source, so each descriptor and work name has one
 * owner to close or remove it.
 */
#include "dos/file_guards.h"

#include <fcntl.h>
#include <unistd.h>

#include <utility>

namespace vsx {

FdGuard::FdGuard(FdGuard&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FdGuard& FdGuard::operator=(FdGuard&& other) noexcept {
  if (this != &other) {
    Reset();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

int FdGuard::Close() {
  // The field is already -1 when close runs, so a failed close is not repeated by the destructor.
  return close(std::exchange(fd_, -1));
}

void FdGuard::Reset() noexcept {
  if (fd_ >= 0) close(std::exchange(fd_, -1));
}

WorkFolder::WorkFolder(WorkFolder&& other) noexcept
    : fd_(std::move(other.fd_)), workName_(std::exchange(other.workName_, std::string())) {}

WorkFolder& WorkFolder::operator=(WorkFolder&& other) noexcept {
  if (this != &other) {
    // The old work name goes while its folder is still open.
    RemoveWorkName();
    fd_ = std::move(other.fd_);
    workName_ = std::exchange(other.workName_, std::string());
  }
  return *this;
}

void WorkFolder::RemoveWorkName() noexcept {
  // The destructor's body runs before fd_ is destroyed, so the folder is still open here.
  if (!workName_.empty() && fd_.IsOpen()) unlinkat(fd_.Get(), workName_.c_str(), 0);
  workName_.clear();
}

}  // namespace vsx
