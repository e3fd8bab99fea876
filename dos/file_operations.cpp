#include "dos/file_operations.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <string>

#include "dos/dos_path.h"
#include "dos/file_guards.h"
#include "dos/host_file.h"
#include "dos/output_file.h"
#include "dos/run_time_error.h"

namespace vsx {

std::optional<FileIdentity> IdentityOf(const ResolvedPath& path) {
  struct stat st;
  if (!path.host || stat(path.host->c_str(), &st) != 0) return std::nullopt;
  return FileIdentity{st.st_dev, st.st_ino};
}

void AppendToFile(const ResolvedPath& path, std::string_view bytes) {
  const std::string& host = HostPathOrFail(path);
  // Only a file is appended to: opening anything else (a pipe waits for a
  // reader, a device may act on being opened) is not even tried, and the
  // open itself does not wait in case the name changes meanwhile.
  struct stat st;
  const auto refuseNonFile = [&] { FailFileOperation(EACCES, path, FileAction::kWrite); };
  if (stat(host.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) refuseNonFile();
  FdGuard file(open(host.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!file.IsOpen() && errno == ENXIO) refuseNonFile();  // a pipe after all
  if (!file.IsOpen() && errno == ENOENT) {
    // A file that this append makes appears only complete: a failure or a
    // stop on the way leaves no file, rather than an empty or a partial one.
    OutputFile whole = OutputFile::Create(path, 0600);
    whole.Write(bytes);
    whole.Commit(NameRule::kNew);
    return;
  }
  if (!file.IsOpen()) FailFileOperation(errno, path, FileAction::kWrite);
  if (fstat(file.Get(), &st) != 0) FailFileOperation(errno, path, FileAction::kWrite);
  if (!S_ISREG(st.st_mode)) refuseNonFile();

  // One write, so that a record is never split by a second writer. A write
  // that fails part way (a full disk, a size limit) or that cannot be
  // synced is taken back whole, so the file is as it was when the failure
  // is reported.
  const auto takeBack = [&](int error) {
    if (ftruncate(file.Get(), st.st_size) == 0) fsync(file.Get());
    FailFileOperation(error, path, FileAction::kWrite);
  };
  ssize_t n;
  do {
    n = write(file.Get(), bytes.data(), bytes.size());
  } while (n < 0 && errno == EINTR);
  if (n < 0) takeBack(errno);
  if (static_cast<std::size_t>(n) != bytes.size()) takeBack(ENOSPC);
  if (fsync(file.Get()) != 0) takeBack(errno);
  if (file.Close() != 0) FailFileOperation(errno, path, FileAction::kWrite);
}

void RemoveFileName(const ResolvedPath& path) {
  if (unlink(HostPathOrFail(path).c_str()) != 0) {
    FailFileOperation(errno, path, FileAction::kWrite);
  }
}

void EraseFile(const ResolvedPath& path) {
  RemoveFileName(path);
  const std::string& host = HostPathOrFail(path);
  const FdGuard folder(open(SplitHost(host).first.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.IsOpen()) SyncFolder(folder.Get(), path.dos);
}

ResolvedPath FollowLinks(const ResolvedPath& path) {
  struct stat st;
  if (!path.host || lstat(path.host->c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char target[PATH_MAX];
  if (realpath(path.host->c_str(), target) == nullptr) return path;
  return {path.dos, std::string(target)};
}

void CheckReplaceable(const ResolvedPath& path, OldFileMode oldMode) {
  const std::string& host = HostPathOrFail(path);
  const auto refuse = [&path](int error) { FailFileOperation(error, path, FileAction::kWrite); };
  if (access(SplitHost(host).first.c_str(), W_OK | X_OK) != 0) refuse(errno);
  struct stat st;
  if (lstat(host.c_str(), &st) != 0) return;
  // A link that leads nowhere is replaced as it is, so only one that leads
  // somewhere is followed for the checks.
  if (S_ISLNK(st.st_mode) && stat(host.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) refuse(EISDIR);
  if (!S_ISREG(st.st_mode)) refuse(EACCES);
  if (oldMode == OldFileMode::kIgnored) return;
  if (access(host.c_str(), W_OK) != 0) refuse(errno);
  // A user with every right (root) passes the test above; a file without
  // any write permission is read-only all the same.
  if ((st.st_mode & 0222) == 0) refuse(EACCES);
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

}  // namespace vsx
