#include "dos/file_operations.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <span>
#include <string>

#include "dos/dos_path.h"
#include "dos/file_guards.h"
#include "dos/host_file.h"
#include "dos/input_file.h"
#include "dos/new_name.h"
#include "dos/output_file.h"
#include "dos/run_time_error.h"

namespace vsx {

std::optional<FileIdentity> IdentityOf(const ResolvedPath& path) {
  struct stat st;
  if (!path.host || stat(path.host->c_str(), &st) != 0) return std::nullopt;
  return FileIdentity{st.st_dev, st.st_ino};
}

void RewriteAppending(const ResolvedPath& path, std::string_view bytes, std::string_view lineEnd) {
  const ResolvedPath where = FollowLinks(path);
  const std::string& host = HostPathOrFail(where);
  // Only a file is read and replaced: opening anything else (a pipe waits
  // for a reader, a device may act on being opened) is not even tried.
  struct stat st;
  // A claim a stopped run left (new_name.h) holds nothing: the file is new.
  if (stat(host.c_str(), &st) != 0 || IsLeftClaim(st)) {
    if (errno != ENOENT && !IsLeftClaim(st)) FailFileOperation(errno, where, FileAction::kWrite);
    OutputFile whole = OutputFile::Create(where, 0600);
    whole.Write(bytes);
    whole.Commit(NameRule::kNew);
    return;
  }
  if (!S_ISREG(st.st_mode)) FailFileOperation(EACCES, where, FileAction::kWrite);
  CheckReplaceable(where);
  InputFile old = InputFile::Open(where);
  OutputFile rewrite = OutputFile::CreateReplacement(where, 0600);
  std::uint8_t block[64 * 1024];
  int last = -1;
  for (std::size_t n; (n = old.Read(block)) > 0;) {
    rewrite.Write(std::span<const std::uint8_t>(block, n));
    last = block[n - 1];
  }
  if (last >= 0 && last != '\n' && last != '\r') rewrite.Write(lineEnd);
  rewrite.Write(bytes);
  rewrite.Commit(NameRule::kReplace);
}

void RemoveFileName(const ResolvedPath& path) {
  if (unlink(HostPathOrFail(path).c_str()) != 0) {
    FailFileOperation(errno, path, FileAction::kWrite);
  }
}

void SyncFileAndFolder(const ResolvedPath& path) {
  const std::string& host = HostPathOrFail(path);
  const FdGuard file(open(host.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!file.IsOpen() || fsync(file.Get()) != 0) FailFileOperation(errno, path, FileAction::kWrite);
  const FdGuard folder(open(SplitHost(host).first.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.IsOpen()) FailFileOperation(errno, path, FileAction::kWrite);
  SyncFolder(folder.Get(), path);
}

void EraseFile(const ResolvedPath& path) {
  RemoveFileName(path);
  const std::string& host = HostPathOrFail(path);
  const FdGuard folder(open(SplitHost(host).first.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.IsOpen()) SyncFolder(folder.Get(), path);
}

void EraseFile(const ResolvedPath& path, const InputFile& erased) {
  EraseFile(path);
  erased.SyncErasedName();
}

ResolvedPath FollowLinks(const ResolvedPath& path) {
  struct stat st;
  if (!path.host || lstat(path.host->c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char target[PATH_MAX];
  if (realpath(path.host->c_str(), target) == nullptr) return path;
  return {path.dos, HostPath(target)};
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

}  // namespace vsx
