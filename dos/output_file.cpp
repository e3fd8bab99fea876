#include "dos/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

#include "dos/dos_path.h"
#include "dos/host_file.h"
#include "dos/new_name.h"
#include "dos/run_time_error.h"
#include "dos/work_files.h"

namespace vsx {

namespace {

// Large enough that writing a big file costs few system calls.
constexpr std::size_t kOutputBufferSize = OutputFile::kBufferSize;
// How much is written before the disk is asked to start on it.
constexpr off_t kWritebackChunk = 8 << 20;
// How far behind the writing its pages are let go: far enough that the
// disk keeps a deep queue and the wait for them seldom waits. Waiting for
// the chunk just before made 4 GiB take about a tenth longer.
constexpr off_t kForgetBehind = 128 << 20;

// A switch of the whole process, for the file systems and tests that must
// not use O_TMPFILE; `ResetProgramState` sets it back.
bool unnamedFiles = true;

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

// The mask as the kernel reports it, which leaves it alone: reading it by
// setting it would, for a moment, give a folder or file that another
// thread makes the wrong mode.
std::optional<mode_t> ReportedUmask() {
  std::FILE* status = std::fopen("/proc/self/status", "re");
  if (status == nullptr) return std::nullopt;
  std::optional<mode_t> mask;
  char line[256];
  unsigned value = 0;
  while (!mask && std::fgets(line, sizeof line, status) != nullptr) {
    if (std::sscanf(line, "Umask: %o", &value) == 1) mask = static_cast<mode_t>(value);
  }
  std::fclose(status);
  return mask;
}

// The umask belongs to the process, so its copy here does too: kept by
// `KeepUmask` before threads start, since reading it is not thread-safe.
std::optional<mode_t> keptUmask;

mode_t CurrentUmask() {
  if (keptUmask) return *keptUmask;
  if (const std::optional<mode_t> reported = ReportedUmask()) return *reported;
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

}  // namespace

void KeepUmask() {
  keptUmask.reset();
  keptUmask = CurrentUmask();
}

mode_t NewFileBits(mode_t mode) {
  return mode & ~CurrentUmask();
}

void UseUnnamedFiles(bool use) {
  unnamedFiles = use;
}

OutputFile OutputFile::Create(const ResolvedPath& path, mode_t mode) {
  return CreateAt(path, HostPathOrFail(path), NewFileBits(mode));
}

OutputFile OutputFile::CreateReplacement(const ResolvedPath& path, mode_t newFileMode) {
  const std::string& host = HostPathOrFail(path);
  struct stat st;
  // The old file's bits as they are: whoever set them chose them, and the
  // umask is only for files that are new.
  const mode_t mode = stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode)
                          ? st.st_mode & 0777
                          : newFileMode & ~CurrentUmask();
  OutputFile out = CreateAt(path, host, mode);
  // The replacement is read by those who read the old file, and only them:
  // its group and ACL too.
  if (std::optional<FileAccess> old = AccessAt(host)) {
    old->bits = mode;
    out.access_ = std::move(old);
  }
  return out;
}

OutputFile OutputFile::CreateAt(const ResolvedPath& name, const std::string& host, mode_t mode) {
  const DosPath& dosPath = name.dos;
  OutputFile out;
  out.name_ = name;
  out.mode_ = mode;
  auto [folder, last] = SplitHost(host);
  // A path that ends in a separator (or in . or ..) names a folder.
  if (last.empty() || last == "." || last == "..") FailWithCode(kDosAccessDenied, dosPath);
  out.hostName_ = std::move(last);
  out.folder_ = WorkFolder(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!out.folder_.IsOpen()) FailFileOperation(errno, name, FileAction::kWrite);
  const int dirFd = out.folder_.Fd();
  struct stat folderStat;
  if (fstat(dirFd, &folderStat) != 0) FailFileOperation(errno, name, FileAction::kWrite);
  out.folderIdentity_ = {folderStat.st_dev, folderStat.st_ino};

  int fd = -1;
  if (unnamedFiles) {
    fd = openat(dirFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  } else {
    errno = EOPNOTSUPP;
  }
  if (fd >= 0) {
    out.fd_ = FdGuard(fd);
    out.state_ = State::kUnnamed;
  } else if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
    // The file system has no unnamed files: a fresh hidden name instead,
    // which goes with the folder unless the file is published.
    out.OpenUnderWorkName();
    out.state_ = State::kWorkNamed;
  } else {
    FailFileOperation(errno, name, FileAction::kWrite);
  }
  // What a run stopped by force left here under a work name goes now; the
  // new file's times tell the file system's clock.
  SweepLeftoverWorkFilesOnce(dirFd, out.folderIdentity_, out.fd_.Get());
  out.buffer_ = PageBlock(kFirstBufferSize);
  return out;
}

void OutputFile::WriteAll(const std::uint8_t* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t n = write(fd_.Get(), bytes, count);
    if (n > 0) {
      bytes += n;
      count -= static_cast<std::size_t>(n);
      written_ += n;
      StartWriteback();
    } else if (n == 0) {
      FailFileOperation(ENOSPC, name_, FileAction::kWrite);
    } else if (errno != EINTR) {
      FailFileOperation(errno, name_, FileAction::kWrite);
    }
  }
}

// The disk starts on what is written while the rest is still being made,
// so that the sync before naming has little left to do. Each call covers
// only what was written since the last one. Only a hint: a failure here
// shows at the sync.
//
// What was written `kForgetBehind` before is, by then, mostly on the disk:
// the program waits until it is and lets its pages go, so that a large file
// keeps reusing the same memory rather than filling the cache with pages
// that take ever more of the system's time to find and reclaim. A failure
// of that wait is the file's own failure, as the sync at the end would no
// longer report it.
void OutputFile::StartWriteback() {
  if (written_ - writebackStart_ < kWritebackChunk) return;
  const int fd = fd_.Get();
  sync_file_range(fd, writebackStart_, written_ - writebackStart_, SYNC_FILE_RANGE_WRITE);
  const off_t upTo = writebackStart_ - kForgetBehind;
  if (upTo > forgotten_) {
    // The range starts where the run holding the last one's end starts.
    const off_t from = CachedRunStart(forgotten_);
    const unsigned wait =
        SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER;
    if (sync_file_range(fd, from, upTo - from, wait) != 0) {
      FailFileOperation(errno, name_, FileAction::kWrite);
    }
    posix_fadvise(fd, from, upTo - from, POSIX_FADV_DONTNEED);
    forgotten_ = upTo;
  }
  writebackStart_ = written_;
}

void OutputFile::Flush() {
  if (used_ == 0) return;
  // The buffer counts as empty before the write, so that a failure does not
  // leave it to be written again.
  const std::size_t count = std::exchange(used_, 0);
  WriteAll(buffer_.data(), count);
}

void OutputFile::Write(std::span<const std::uint8_t> bytes) {
  if (bytes.size() <= buffer_.size() - used_) {
    std::memcpy(buffer_.data() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
    return;
  }
  Flush();
  if (bytes.size() >= kOutputBufferSize) {
    WriteAll(bytes.data(), bytes.size());
  } else {
    if (bytes.size() > buffer_.size()) buffer_ = PageBlock(kOutputBufferSize);
    std::memcpy(buffer_.data(), bytes.data(), bytes.size());
    used_ = bytes.size();
  }
}

void OutputFile::Write(std::string_view bytes) {
  Write(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                      bytes.size()));
}

void OutputFile::Finish() {
  if (finished_) return;
  Flush();
  // Applied before the file has a visible name, so that no one sees it with
  // other permissions, and a file that is read-only at the end still works.
  if (const int error = GiveAccess(fd_.Get(), mode_, access_); error != 0) {
    FailFileOperation(error, name_, FileAction::kWrite);
  }
  finished_ = true;
}

void OutputFile::Sync() {
  Finish();
  if (synced_) return;
  if (fsync(fd_.Get()) != 0) FailFileOperation(errno, name_, FileAction::kWrite);
  synced_ = true;
}

void OutputFile::Complete(Durability durability) {
  if (durability == Durability::kOwnSync) {
    Sync();
  } else {
    // Its writeback is left to the group's sync of the whole file system,
    // which writes the files of many threads in one sweep: started here,
    // file by file, it cost each file's thread some 60 us of system time,
    // more than all the rest of its work, and made the call no faster.
    // Its write failures show at `ConfirmSynced`.
    Finish();
  }
  buffer_ = PageBlock();
}

void OutputFile::ConfirmSynced() {
  if (synced_) return;
  // Waits for what is still being written (nothing, after the file
  // system's sync) and reports the file's own write failures since it was
  // opened.
  const unsigned wait =
      SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER;
  if (sync_file_range(fd_.Get(), 0, 0, wait) != 0) {
    FailFileOperation(errno, name_, FileAction::kWrite);
  }
  synced_ = true;
}

void OutputFile::MarkInUse() {
  const int error = LockWorkFile(fd_.Get());
  if (error != 0 && LocksReachEveryHolder(folder_.Fd())) {
    FailFileOperation(error, name_, FileAction::kWrite);
  }
}

void OutputFile::OpenUnderWorkName() {
  const int dirFd = folder_.Fd();
  for (int attempt = 0; attempt < kWorkNameTries; ++attempt) {
    std::string work = NewWorkName();
    FdGuard fd(openat(dirFd, work.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!fd.IsOpen()) {
      if (errno == EEXIST) continue;
      break;
    }
    fd_ = std::move(fd);
    folder_.HoldWorkName(std::move(work));
    MarkInUse();
    // A sweep that came between the name and the lock may have taken the
    // name: the file is then no one's to name, and another is made.
    struct stat held;
    struct stat named;
    if (fstat(fd_.Get(), &held) == 0 && AttributesNow(dirFd, folder_.WorkName().c_str(), named) &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
      return;
    }
    folder_.LetGoWorkName();
    fd_ = FdGuard();
  }
  FailFileOperation(errno, name_, FileAction::kWrite);
}

void OutputFile::LinkToWorkName() {
  // In use before the name shows, so that no sweep ever finds it free.
  MarkInUse();
  for (int attempt = 0; attempt < kWorkNameTries; ++attempt) {
    std::string work = NewWorkName();
    if (LinkUnnamed(fd_.Get(), folder_.Fd(), work) == 0) {
      folder_.HoldWorkName(std::move(work));
      return;
    }
    if (errno != EEXIST) break;
  }
  FailFileOperation(errno, name_, FileAction::kWrite);
}

void OutputFile::Stage() {
  if (state_ == State::kStaged || state_ == State::kPublished) return;
  Sync();
  if (state_ == State::kUnnamed) LinkToWorkName();
  state_ = State::kStaged;
}

bool OutputFile::Commit(NameRule rule, FolderSync sync, WhenTaken whenTaken) {
  if (state_ == State::kPublished) return true;
  // The file is synced here; an unnamed file then needs no work name
  // before a new name.
  if (state_ != State::kStaged) Sync();
  const int dirFd = folder_.Fd();
  // EEXIST: another program took the name since it was checked.
  const auto failedOrTaken = [this, whenTaken] {
    if (errno == EEXIST && whenTaken == WhenTaken::kRefuse) return false;
    FailFileOperation(errno, name_, FileAction::kWrite);
  };
  // A claim that a stopped run left under the name takes a work name first,
  // to be renamed over it.
  if (rule == NameRule::kNew && state_ == State::kUnnamed &&
      LinkUnnamed(fd_.Get(), dirFd, hostName_) == 0) {
    state_ = State::kPublished;
  } else {
    if (state_ == State::kUnnamed && (rule == NameRule::kReplace || errno == EEXIST)) {
      LinkToWorkName();
    } else if (state_ == State::kUnnamed) {
      return failedOrTaken();
    }
    const char* from = folder_.WorkName().c_str();
    const char* to = hostName_.c_str();
    bool workNameGone = true;
    if (rule == NameRule::kReplace) {
      if (renameat(dirFd, from, dirFd, to) != 0) {
        FailFileOperation(errno, name_, FileAction::kWrite);
      }
    } else {
      switch (NameNewFile(dirFd, from, to)) {
        case NewNameResult::kNamed:
          break;
        case NewNameResult::kLinked:
          // Removed with the folder, once the file is closed.
          workNameGone = false;
          break;
        case NewNameResult::kTaken:
        case NewNameResult::kFailed:
          return failedOrTaken();
        case NewNameResult::kNoWay:
          FailWithText(kDosAccessDenied, NoWayToNameText(errno), name_.dos);
      }
    }
    if (workNameGone) folder_.LetGoWorkName();
  }
  state_ = State::kPublished;
  if (sync == FolderSync::kNow) SyncTargetFolder();
  return true;
}

void OutputFile::SyncTargetFolder() {
  SyncFolder(folder_.Fd(), name_);
  SyncFileOnceNamed();
}

void OutputFile::SyncFileOnceNamed() {
  // Where a folder's sync may reach nothing (a FUSE daemon without one
  // answers "not implemented", after which the kernel sends none and calls
  // each a success), the file's own sync, which every daemon passes on,
  // makes its new name durable in the file system below: the name changed
  // the file's inode.
  if (!OnTrustedFileSystem() && fsync(fd_.Get()) != 0) {
    FailFileOperation(errno, name_, FileAction::kWrite);
  }
}

bool OutputFile::OnTrustedFileSystem() {
  if (!trustedFileSystem_) {
    trustedFileSystem_ = FileSystemSyncIsDurableOn(folderIdentity_.device, folder_.Fd());
  }
  return *trustedFileSystem_;
}

bool OutputFile::Retarget(const ResolvedPath& path) {
  if (state_ == State::kPublished || !path.host) return false;
  auto [folder, name] = SplitHost(path.host->Bytes());
  if (name.empty() || name == "." || name == "..") return false;
  struct stat here;
  struct stat there;
  if (fstat(folder_.Fd(), &here) != 0 || stat(folder.c_str(), &there) != 0) return false;
  if (here.st_dev != there.st_dev || here.st_ino != there.st_ino) return false;
  name_ = path;
  hostName_ = std::move(name);
  return true;
}

FileIdentity OutputFile::Identity() const {
  struct stat st;
  if (fstat(fd_.Get(), &st) != 0) FailFileOperation(errno, name_, FileAction::kWrite);
  return {st.st_dev, st.st_ino};
}

}  // namespace vsx
