#include "dos/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "dos/dos_path.h"
#include "dos/host_file.h"
#include "dos/run_time_error.h"

namespace vsx {

namespace {

constexpr std::size_t kInputBufferSize = 64 * 1024;

// Opens a file for reading. Only a regular file is opened: a directory is
// refused with EISDIR, anything else (a pipe, a device) with EACCES, as
// reading it could wait for ever or never end. The open itself does not
// wait (a pipe without a writer would), and reads then may. `identity` is
// the file's, which an open descriptor keeps for as long as it is open.
int OpenForReading(const std::string& host, FileIdentity& identity, int openFlags = 0) {
  const int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | openFlags);
  if (fd < 0) return -1;
  struct stat st;
  const bool known = fstat(fd, &st) == 0;
  if (!known || !S_ISREG(st.st_mode)) {
    const int error = !known ? errno : S_ISDIR(st.st_mode) ? EISDIR : EACCES;
    close(fd);
    errno = error;
    return -1;
  }
  identity = {st.st_dev, st.st_ino};
  // The status flags are those it was opened with, less O_NONBLOCK (the
  // others given here are not status flags, and F_SETFL leaves them).
  fcntl(fd, F_SETFL, openFlags);
  return fd;
}

}  // namespace

InputFile::InputFile(int fd, ResolvedPath name, FileIdentity identity)
    : fd_(fd), name_(std::move(name)), identity_(identity), buffer_(kInputBufferSize) {}

FdGuard InputFile::TakeDescriptor() && {
  buffer_ = PageBlock();
  return std::move(fd_);
}

InputFile InputFile::Open(const ResolvedPath& path) {
  FileIdentity identity;
  const int fd = OpenForReading(HostPathOrFail(path), identity);
  if (fd < 0) FailFileOperation(errno, path, FileAction::kRead);
  return InputFile(fd, path, identity);
}

std::optional<InputFile> InputFile::TryOpen(const ResolvedPath& path, Links links, int* error) {
  if (!path.host) {
    if (error) *error = ENOENT;
    return std::nullopt;
  }
  FileIdentity identity;
  const int fd =
      OpenForReading(path.host->Bytes(), identity, links == Links::kRefuse ? O_NOFOLLOW : 0);
  if (fd < 0) {
    if (error) *error = errno;
    return std::nullopt;
  }
  return InputFile(fd, path, identity);
}

std::size_t InputFile::ReadSome(std::uint8_t* to, std::size_t count) {
  for (;;) {
    const ssize_t n = read(fd_.Get(), to, count);
    if (n >= 0) {
      offset_ += n;
      if (n == 0) eof_ = true;
      return static_cast<std::size_t>(n);
    }
    if (errno != EINTR) FailFileOperation(errno, name_, FileAction::kRead);
  }
}

void InputFile::Fill() {
  begin_ = 0;
  end_ = 0;
  if (!eof_) end_ = ReadSome(buffer_.data(), kInputBufferSize);
}

int InputFile::ReadByteAfterFill() {
  Fill();
  return begin_ < end_ ? buffer_[begin_++] : -1;
}

std::size_t InputFile::Read(std::span<std::uint8_t> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    if (begin_ < end_) {
      const std::size_t n = std::min(end_ - begin_, out.size() - done);
      std::memcpy(out.data() + done, buffer_.data() + begin_, n);
      begin_ += n;
      done += n;
      continue;
    }
    if (eof_) break;
    const std::size_t wanted = out.size() - done;
    if (wanted < kInputBufferSize) {
      Fill();
      continue;
    }
    // A large read goes straight to the caller's memory.
    done += ReadSome(out.data() + done, wanted);
  }
  return done;
}

std::int64_t InputFile::Length() const {
  struct stat st;
  if (fstat(fd_.Get(), &st) != 0) FailFileOperation(errno, name_, FileAction::kRead);
  return st.st_size;
}

mode_t InputFile::PermissionBits() const {
  struct stat st;
  if (fstat(fd_.Get(), &st) != 0) FailFileOperation(errno, name_, FileAction::kRead);
  return st.st_mode & 0777;
}

FileAccess InputFile::Access() const {
  const std::optional<FileAccess> access = AccessOf(fd_.Get());
  if (!access) FailFileOperation(errno, name_, FileAction::kRead);
  return *access;
}

InputFile::Ownership InputFile::Owners() const {
  struct stat st;
  if (fstat(fd_.Get(), &st) != 0) FailFileOperation(errno, name_, FileAction::kRead);
  return {st.st_uid, st.st_nlink};
}

void InputFile::SyncWithFolder() const {
  if (fsync(fd_.Get()) != 0) FailFileOperation(errno, name_, FileAction::kWrite);
  const std::string& host = HostPathOrFail(name_);
  const FdGuard folder(open(SplitHost(host).first.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.IsOpen()) FailFileOperation(errno, name_, FileAction::kWrite);
  SyncFolder(folder.Get(), name_);
}

void InputFile::SyncErasedName() const {
  if (!FileSystemSyncIsDurableOn(identity_.device, fd_.Get()) && fsync(fd_.Get()) != 0) {
    FailFileOperation(errno, name_, FileAction::kWrite);
  }
}

void InputFile::Rewind() {
  // All that was read is still in the buffer, from the file's start (a
  // small file, or the first block of one): it is read again from there,
  // with no seek and no second read.
  if (offset_ == static_cast<off_t>(end_)) {
    begin_ = 0;
    return;
  }
  if (lseek(fd_.Get(), 0, SEEK_SET) < 0) FailFileOperation(errno, name_, FileAction::kRead);
  begin_ = 0;
  end_ = 0;
  eof_ = false;
  offset_ = 0;
  forgotten_ = 0;
}

void InputFile::ForgetReadBytes() {
  // Bytes still in the buffer are not read yet.
  const off_t consumed = offset_ - static_cast<off_t>(end_ - begin_);
  const bool atEnd = eof_ && begin_ == end_;
  if (consumed <= forgotten_ && !atEnd) return;
  // The range starts where the run holding the last call's end starts, and
  // at the end of the file it runs to the end.
  const off_t start = CachedRunStart(forgotten_);
  posix_fadvise(fd_.Get(), start, atEnd ? 0 : consumed - start, POSIX_FADV_DONTNEED);
  forgotten_ = consumed;
}

}  // namespace vsx
