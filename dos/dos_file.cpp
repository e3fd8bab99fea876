#include "dos/dos_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>

#include "dos/dos_path.h"
#include "dos/run_time_error.h"

namespace vsx {

namespace {

constexpr std::size_t kInputBufferSize = 64 * 1024;
// Large enough that writing a big file costs few system calls.
constexpr std::size_t kOutputBufferSize = OutputFile::kBufferSize;
constexpr int kWorkNameTries = 100;

bool unnamedFiles = true;

std::string HostPathOrFail(std::string_view dosPath) {
  std::optional<std::string> host = HostPath(dosPath);
  if (!host) FailWithCode(dosPath.empty() ? kDosFileNotFound : kDosPathNotFound, dosPath);
  return std::move(*host);
}

// Closes a descriptor on every way out of a scope.
struct FdGuard {
  int fd = -1;
  ~FdGuard() {
    if (fd >= 0) close(fd);
  }
};

// Opens a file for reading; a directory is refused with EISDIR. A FIFO must
// not hang the open, so it is made non-blocking and then blocking again.
int OpenForReading(const std::string& host) {
  const int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat st;
  const bool known = fstat(fd, &st) == 0;
  if (!known || S_ISDIR(st.st_mode)) {
    const int error = known ? EISDIR : errno;
    close(fd);
    errno = error;
    return -1;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

constexpr char kWorkNamePrefix[] = ".vsx-";
constexpr std::size_t kWorkNameRandomLength = 6;
constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";

// A hidden name for a work file, from the system's random source; the clock
// and the process stand in where that source fails.
std::string WorkName() {
  static unsigned counter = 0;
  unsigned char bytes[kWorkNameRandomLength] = {};
  if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
    const auto seed = static_cast<unsigned long>(getpid()) * 2654435761UL + ++counter +
                      static_cast<unsigned long>(time(nullptr));
    for (std::size_t k = 0; k < sizeof bytes; ++k) {
      bytes[k] = static_cast<unsigned char>(seed >> (5 * k));
    }
  }
  std::string name = kWorkNamePrefix;
  for (const unsigned char b : bytes) name.push_back(kAlphabet[b % (sizeof kAlphabet - 1)]);
  return name;
}

bool IsWorkName(std::string_view name) {
  const std::string_view prefix = kWorkNamePrefix;
  if (name.size() != prefix.size() + kWorkNameRandomLength || !name.starts_with(prefix)) {
    return false;
  }
  return name.substr(prefix.size()).find_first_not_of(kAlphabet) == std::string_view::npos;
}

// Gives an unnamed (O_TMPFILE) file a name in `dirFd`.
int LinkUnnamed(int fd, int dirFd, const std::string& name) {
  char procPath[64];
  std::snprintf(procPath, sizeof procPath, "/proc/self/fd/%d", fd);
  if (linkat(AT_FDCWD, procPath, dirFd, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  if (errno != ENOENT) return -1;
  // Without /proc: the same through the descriptor itself, which some
  // systems allow only to privileged users.
  const int procError = errno;
  if (linkat(fd, "", dirFd, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
  if (errno == EPERM) errno = procError;
  return -1;
}

void SyncFolder(int dirFd, std::string_view dosPath) {
  // Some file systems cannot sync a folder; their names are as safe as they
  // get.
  if (fsync(dirFd) != 0 && errno != EINVAL) {
    FailFileOperation(errno, dosPath, FileAction::kWrite);
  }
}

mode_t CurrentUmask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// The folder and the last part of a host path.
std::pair<std::string, std::string> SplitHost(const std::string& host) {
  const std::size_t slash = host.rfind('/');
  if (slash == std::string::npos) return {".", host};
  return {slash == 0 ? "/" : host.substr(0, slash), host.substr(slash + 1)};
}

}  // namespace

void UseUnnamedFiles(bool use) {
  unnamedFiles = use;
}

std::optional<FileIdentity> IdentityOf(std::string_view dosPath) {
  const std::optional<std::string> host = HostPath(dosPath);
  if (!host) return std::nullopt;
  struct stat st;
  if (stat(host->c_str(), &st) != 0) return std::nullopt;
  return FileIdentity{st.st_dev, st.st_ino};
}

// ---------------------------------------------------------------------------
// InputFile

InputFile::InputFile(int fd, std::string dosPath)
    : fd_(fd), dosPath_(std::move(dosPath)), buffer_(new std::uint8_t[kInputBufferSize]) {}

InputFile InputFile::Open(std::string_view dosPath) {
  const std::string host = HostPathOrFail(dosPath);
  const int fd = OpenForReading(host);
  if (fd < 0) FailFileOperation(errno, dosPath, FileAction::kRead);
  return InputFile(fd, std::string(dosPath));
}

std::optional<InputFile> InputFile::TryOpen(std::string_view dosPath) {
  const std::optional<std::string> host = HostPath(dosPath);
  if (!host) return std::nullopt;
  const int fd = OpenForReading(*host);
  if (fd < 0) return std::nullopt;
  return InputFile(fd, std::string(dosPath));
}

InputFile::InputFile(InputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      dosPath_(std::move(other.dosPath_)),
      buffer_(std::exchange(other.buffer_, nullptr)),
      begin_(other.begin_),
      end_(other.end_),
      eof_(other.eof_) {}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    delete[] buffer_;
    fd_ = std::exchange(other.fd_, -1);
    dosPath_ = std::move(other.dosPath_);
    buffer_ = std::exchange(other.buffer_, nullptr);
    begin_ = other.begin_;
    end_ = other.end_;
    eof_ = other.eof_;
  }
  return *this;
}

InputFile::~InputFile() {
  if (fd_ >= 0) close(fd_);
  delete[] buffer_;
}

void InputFile::Fill() {
  begin_ = 0;
  end_ = 0;
  if (eof_) return;
  for (;;) {
    const ssize_t n = read(fd_, buffer_, kInputBufferSize);
    if (n > 0) {
      end_ = static_cast<std::size_t>(n);
      return;
    }
    if (n == 0) {
      eof_ = true;
      return;
    }
    if (errno != EINTR) FailFileOperation(errno, dosPath_, FileAction::kRead);
  }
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
      std::memcpy(out.data() + done, buffer_ + begin_, n);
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
    const ssize_t n = read(fd_, out.data() + done, wanted);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n == 0) {
      eof_ = true;
    } else if (errno != EINTR) {
      FailFileOperation(errno, dosPath_, FileAction::kRead);
    }
  }
  return done;
}

bool InputFile::ReadLine(std::string& line, std::size_t maxLength) {
  line.clear();
  int c = ReadByte();
  if (c < 0) return false;
  while (c >= 0 && c != '\n') {
    if (c == '\r') {
      if (begin_ == end_) Fill();
      if (begin_ < end_ && buffer_[begin_] == '\n') ++begin_;
      break;
    }
    if (line.size() < maxLength) line.push_back(static_cast<char>(c));
    c = ReadByte();
  }
  return true;
}

bool InputFile::AtEnd() {
  if (begin_ < end_) return false;
  Fill();
  return begin_ == end_;
}

std::int64_t InputFile::Length() const {
  struct stat st;
  if (fstat(fd_, &st) != 0) FailFileOperation(errno, dosPath_, FileAction::kRead);
  return st.st_size;
}

FileIdentity InputFile::Identity() const {
  struct stat st;
  if (fstat(fd_, &st) != 0) FailFileOperation(errno, dosPath_, FileAction::kRead);
  return {st.st_dev, st.st_ino};
}

bool InputFile::IsRegular() const {
  struct stat st;
  if (fstat(fd_, &st) != 0) FailFileOperation(errno, dosPath_, FileAction::kRead);
  return S_ISREG(st.st_mode);
}

void InputFile::Rewind() {
  if (lseek(fd_, 0, SEEK_SET) < 0) FailFileOperation(errno, dosPath_, FileAction::kRead);
  begin_ = 0;
  end_ = 0;
  eof_ = false;
}

void InputFile::ForgetReadBytes() {
  const off_t position = lseek(fd_, 0, SEEK_CUR);
  if (position <= 0) return;
  posix_fadvise(fd_, 0, position - static_cast<off_t>(end_ - begin_), POSIX_FADV_DONTNEED);
}

// ---------------------------------------------------------------------------
// OutputFile

OutputFile OutputFile::Create(std::string_view dosPath, mode_t mode) {
  OutputFile out;
  out.dosPath_ = std::string(dosPath);
  out.mode_ = mode & ~CurrentUmask();
  auto [folder, name] = SplitHost(HostPathOrFail(dosPath));
  // A path that ends in a separator (or in . or ..) names a folder.
  if (name.empty() || name == "." || name == "..") FailWithCode(kDosAccessDenied, dosPath);
  out.hostName_ = std::move(name);
  out.dirFd_ = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (out.dirFd_ < 0) FailFileOperation(errno, dosPath, FileAction::kWrite);

  if (unnamedFiles) {
    out.fd_ = openat(out.dirFd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  } else {
    errno = EOPNOTSUPP;
  }
  if (out.fd_ >= 0) {
    out.unnamed_ = true;
  } else if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
    // The file system has no unnamed files: a fresh hidden name instead,
    // which the destructor removes unless the file is published.
    for (int attempt = 0; attempt < kWorkNameTries && out.fd_ < 0; ++attempt) {
      std::string work = WorkName();
      out.fd_ = openat(out.dirFd_, work.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (out.fd_ >= 0) {
        out.stagedName_ = std::move(work);
      } else if (errno != EEXIST) {
        break;
      }
    }
    if (out.fd_ < 0) FailFileOperation(errno, dosPath, FileAction::kWrite);
  } else {
    FailFileOperation(errno, dosPath, FileAction::kWrite);
  }
  out.buffer_ = new std::uint8_t[kOutputBufferSize];
  return out;
}

OutputFile::OutputFile(OutputFile&& other) noexcept {
  *this = std::move(other);
}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    Discard();
    fd_ = std::exchange(other.fd_, -1);
    dirFd_ = std::exchange(other.dirFd_, -1);
    dosPath_ = std::move(other.dosPath_);
    hostName_ = std::move(other.hostName_);
    stagedName_ = std::exchange(other.stagedName_, std::string());
    unnamed_ = other.unnamed_;
    published_ = other.published_;
    synced_ = other.synced_;
    mode_ = other.mode_;
    buffer_ = std::exchange(other.buffer_, nullptr);
    used_ = std::exchange(other.used_, 0);
    written_ = std::exchange(other.written_, 0);
    writebackStart_ = std::exchange(other.writebackStart_, 0);
  }
  return *this;
}

OutputFile::~OutputFile() {
  Discard();
}

void OutputFile::Discard() noexcept {
  // A staged or fallback name is only ever a work name: once the file has
  // its final name (or failed to get one) it must go.
  if (!stagedName_.empty() && dirFd_ >= 0) unlinkat(dirFd_, stagedName_.c_str(), 0);
  stagedName_.clear();
  if (fd_ >= 0) close(fd_);
  if (dirFd_ >= 0) close(dirFd_);
  fd_ = -1;
  dirFd_ = -1;
  delete[] buffer_;
  buffer_ = nullptr;
  used_ = 0;
}

void OutputFile::WriteAll(const std::uint8_t* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t n = write(fd_, bytes, count);
    if (n > 0) {
      bytes += n;
      count -= static_cast<std::size_t>(n);
      written_ += n;
      StartWriteback();
    } else if (n == 0) {
      FailFileOperation(ENOSPC, dosPath_, FileAction::kWrite);
    } else if (errno != EINTR) {
      FailFileOperation(errno, dosPath_, FileAction::kWrite);
    }
  }
}

// The disk starts on what is written while the rest is still being made,
// so that the sync before naming has little left to do. Only a hint: a
// failure here shows at the sync.
void OutputFile::StartWriteback() {
  if (written_ - writebackStart_ < kWritebackChunk) return;
  sync_file_range(fd_, writebackStart_, written_ - writebackStart_, SYNC_FILE_RANGE_WRITE);
  writebackStart_ = written_;
}

void OutputFile::Flush() {
  if (used_ == 0) return;
  // The buffer counts as empty before the write, so that a failure does not
  // leave it to be written again.
  const std::size_t count = std::exchange(used_, 0);
  WriteAll(buffer_, count);
}

void OutputFile::Write(std::span<const std::uint8_t> bytes) {
  if (bytes.size() <= kOutputBufferSize - used_) {
    std::memcpy(buffer_ + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
    return;
  }
  Flush();
  if (bytes.size() >= kOutputBufferSize) {
    WriteAll(bytes.data(), bytes.size());
  } else {
    std::memcpy(buffer_, bytes.data(), bytes.size());
    used_ = bytes.size();
  }
}

void OutputFile::Write(std::string_view bytes) {
  Write(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                      bytes.size()));
}

void OutputFile::Sync() {
  if (synced_) return;
  Flush();
  // Applied before the file has a visible name, so that no one sees it with
  // other permissions, and a file that is read-only at the end still works.
  if (fchmod(fd_, mode_) != 0) FailFileOperation(errno, dosPath_, FileAction::kWrite);
  if (fsync(fd_) != 0) FailFileOperation(errno, dosPath_, FileAction::kWrite);
  synced_ = true;
}

void OutputFile::LinkToWorkName() {
  for (int attempt = 0; attempt < kWorkNameTries; ++attempt) {
    std::string work = WorkName();
    if (LinkUnnamed(fd_, dirFd_, work) == 0) {
      stagedName_ = std::move(work);
      unnamed_ = false;
      return;
    }
    if (errno != EEXIST) break;
  }
  FailFileOperation(errno, dosPath_, FileAction::kWrite);
}

void OutputFile::Stage() {
  Sync();
  if (unnamed_) LinkToWorkName();
}

void OutputFile::Publish(NameRule rule, FolderSync sync) {
  if (published_) return;
  Sync();
  if (rule == NameRule::kNew && unnamed_) {
    if (LinkUnnamed(fd_, dirFd_, hostName_) != 0) {
      FailFileOperation(errno, dosPath_, FileAction::kWrite);
    }
    unnamed_ = false;
  } else {
    if (unnamed_) LinkToWorkName();
    const char* from = stagedName_.c_str();
    const char* to = hostName_.c_str();
    if (rule == NameRule::kReplace) {
      if (renameat(dirFd_, from, dirFd_, to) != 0) {
        FailFileOperation(errno, dosPath_, FileAction::kWrite);
      }
    } else if (renameat2(dirFd_, from, dirFd_, to, RENAME_NOREPLACE) != 0) {
      if (errno != EINVAL && errno != ENOSYS) {
        FailFileOperation(errno, dosPath_, FileAction::kWrite);
      }
      // A file system without the no-replace rename: a second link never
      // replaces a name either; the work name then goes in Discard.
      if (linkat(dirFd_, from, dirFd_, to, 0) != 0) {
        FailFileOperation(errno, dosPath_, FileAction::kWrite);
      }
      if (unlinkat(dirFd_, from, 0) != 0) FailFileOperation(errno, dosPath_, FileAction::kWrite);
    }
    stagedName_.clear();
  }
  published_ = true;
  if (sync == FolderSync::kNow) SyncFolder(dirFd_, dosPath_);
}

void OutputFile::SyncTargetFolder() {
  SyncFolder(dirFd_, dosPath_);
}

void OutputFile::Commit(NameRule rule) {
  // Publish syncs the file itself; an unnamed file then needs no work name
  // before a new name.
  Publish(rule);
}

bool OutputFile::Retarget(std::string_view dosPath) {
  if (published_) return false;
  const std::optional<std::string> host = HostPath(dosPath);
  if (!host) return false;
  auto [folder, name] = SplitHost(*host);
  if (name.empty() || name == "." || name == "..") return false;
  struct stat here;
  struct stat there;
  if (fstat(dirFd_, &here) != 0 || stat(folder.c_str(), &there) != 0) return false;
  if (here.st_dev != there.st_dev || here.st_ino != there.st_ino) return false;
  dosPath_ = std::string(dosPath);
  hostName_ = std::move(name);
  return true;
}

FileIdentity OutputFile::Identity() const {
  struct stat st;
  if (fstat(fd_, &st) != 0) FailFileOperation(errno, dosPath_, FileAction::kWrite);
  return {st.st_dev, st.st_ino};
}

// ---------------------------------------------------------------------------

void AppendToFile(std::string_view dosPath, std::string_view bytes) {
  const std::string host = HostPathOrFail(dosPath);
  FdGuard file;
  file.fd = open(host.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY);
  if (file.fd < 0 && errno == ENOENT) {
    // A file that this append makes appears only complete: a failure or a
    // stop on the way leaves no file, rather than an empty or a partial one.
    OutputFile whole = OutputFile::Create(dosPath, 0600);
    whole.Write(bytes);
    whole.Commit(NameRule::kNew);
    return;
  }
  if (file.fd < 0) FailFileOperation(errno, dosPath, FileAction::kWrite);
  struct stat st;
  if (fstat(file.fd, &st) != 0) FailFileOperation(errno, dosPath, FileAction::kWrite);

  // One write, so that a record is never split by a second writer. A write
  // that fails part way (a full disk, a size limit) or that cannot be
  // synced is taken back whole, so the file is as it was when the failure
  // is reported.
  const auto takeBack = [&](int error) {
    if (ftruncate(file.fd, st.st_size) == 0) fsync(file.fd);
    FailFileOperation(error, dosPath, FileAction::kWrite);
  };
  ssize_t n;
  do {
    n = write(file.fd, bytes.data(), bytes.size());
  } while (n < 0 && errno == EINTR);
  if (n < 0) takeBack(errno);
  if (static_cast<std::size_t>(n) != bytes.size()) takeBack(ENOSPC);
  if (fsync(file.fd) != 0) takeBack(errno);
  const int fd = std::exchange(file.fd, -1);
  if (close(fd) != 0) FailFileOperation(errno, dosPath, FileAction::kWrite);
}

void RemoveLeftoverWorkFiles() {
  const time_t now = time(nullptr);
  for (const std::string_view folder : {"c:\\", "c:\\vsx10"}) {
    const std::optional<std::string> host = HostPath(folder);
    if (!host) continue;
    DIR* dir = opendir(host->c_str());
    if (dir == nullptr) continue;
    const int dirFd = dirfd(dir);
    while (const dirent* entry = readdir(dir)) {
      if (!IsWorkName(entry->d_name)) continue;
      struct stat st;
      if (fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) {
        continue;
      }
      // A work file is written up to the moment it is named, so its
      // modification time tells how long ago its run last worked on it.
      if (now - st.st_mtime >= kLeftoverAgeSeconds) unlinkat(dirFd, entry->d_name, 0);
    }
    closedir(dir);
  }
}

void EraseFile(std::string_view dosPath) {
  const std::string host = HostPathOrFail(dosPath);
  if (unlink(host.c_str()) != 0) FailFileOperation(errno, dosPath, FileAction::kWrite);
  FdGuard folder;
  folder.fd = open(SplitHost(host).first.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder.fd >= 0) SyncFolder(folder.fd, dosPath);
}

void CheckReplaceable(std::string_view dosPath) {
  if (!FileExists(dosPath)) return;
  const std::optional<std::string> host = HostPath(dosPath);
  if (host && access(host->c_str(), W_OK) != 0) {
    FailFileOperation(errno, dosPath, FileAction::kWrite);
  }
}

}  // namespace vsx
