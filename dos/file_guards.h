// Owners of what a file of the DOS layer holds on the host, so that every
// way out of a scope, a move included, closes and removes what it must.
#pragma once

#include <string>

namespace vsx {

// An open descriptor, closed when its owner goes.
class FdGuard {
 public:
  FdGuard() = default;
  explicit FdGuard(int fd) : fd_(fd) {}
  FdGuard(FdGuard&& other) noexcept;
  FdGuard& operator=(FdGuard&& other) noexcept;
  FdGuard(const FdGuard&) = delete;
  FdGuard& operator=(const FdGuard&) = delete;
  ~FdGuard() { Reset(); }

  int Get() const { return fd_; }
  bool IsOpen() const { return fd_ >= 0; }
  // Closes the descriptor now; its result, which only some callers want.
  int Close();

 private:
  void Reset() noexcept;
  int fd_ = -1;
};

// The open folder that a new file is named in, and the hidden work name the
// file holds there while it has one. A work name still held when its owner
// goes is removed: it only ever stands for a file not yet complete, or one
// that failed to take its final name.
class WorkFolder {
 public:
  WorkFolder() = default;
  explicit WorkFolder(int dirFd) : fd_(dirFd) {}
  WorkFolder(WorkFolder&& other) noexcept;
  WorkFolder& operator=(WorkFolder&& other) noexcept;
  ~WorkFolder() { RemoveWorkName(); }

  int Fd() const { return fd_.Get(); }
  bool IsOpen() const { return fd_.IsOpen(); }
  const std::string& WorkName() const { return workName_; }
  void HoldWorkName(std::string name) { workName_ = std::move(name); }
  // The work name is gone by other means (a rename): nothing to remove.
  void LetGoWorkName() { workName_.clear(); }

 private:
  void RemoveWorkName() noexcept;
  FdGuard fd_;
  std::string workName_;
};

}  // namespace vsx
