/*
 * Helpers for work on host files: splitting a path, syncing folders, making and recognising work
 * names, and asking about file systems and attributes. Failures go two ways: a missing host path
 * or a failed folder sync ends in a run-time error, while the queries answer false and leave the
 * choice to the caller. State kept between calls is the name counter, which is atomic, and the
 * table of known devices, which a mutex guards.
 */
#include "dos/host_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <iterator>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "dos/dos_path.h"
#include "dos/run_time_error.h"

namespace vsx {

namespace {

constexpr char kWorkNamePrefix[] = ".vsx-";
constexpr std::size_t kWorkNameRandomLength = 6;
constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";

}  // namespace

const std::string& HostPathOrFail(const ResolvedPath& path) {
  // An empty DOS path gives "file not found"; one with text but no host path gives "path not
  // found".
  if (!path.host) FailWithCode(path.dos.empty() ? kDosFileNotFound : kDosPathNotFound, path.dos);
  return path.host->Bytes();
}

std::pair<std::string, std::string> SplitHost(const std::string& host) {
  const std::size_t slash = host.rfind('/');
  if (slash == std::string::npos) return {".", host};
  // "/tmp/x" gives "/tmp" and "x"; "/x" keeps "/" as its folder, since the text before that slash
  // is empty.
  return {slash == 0 ? "/" : host.substr(0, slash), host.substr(slash + 1)};
}

void SyncFolder(int dirFd, const ResolvedPath& path) {
  // Some file systems cannot sync a folder; their names are as safe as they
  // get.
  if (fsync(dirFd) != 0 && errno != EINVAL) {
    FailFileOperation(errno, path, FileAction::kWrite);
  }
}

// From the system's random source; the clock and the process stand in
// where that source fails.
std::string NewWorkName() {
  // Of the process, never reset: no two names it makes may be alike.
  static std::atomic<unsigned> counter = 0;
  unsigned char bytes[kWorkNameRandomLength] = {};
  // GRND_NONBLOCK makes the call fail rather than wait for a random source that is not ready; a
  // short count takes the fallback too.
  if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
    const auto seed = static_cast<unsigned long>(getpid()) * 2654435761UL + ++counter +
                      static_cast<unsigned long>(time(nullptr));
    for (std::size_t k = 0; k < sizeof bytes; ++k) {
      bytes[k] = static_cast<unsigned char>(seed >> (5 * k));
    }
  }
  std::string name = kWorkNamePrefix;
  // The divisor is 36, as sizeof also counts the closing zero: byte 40 gives index 4, 'e'.
  for (const unsigned char b : bytes) name.push_back(kAlphabet[b % (sizeof kAlphabet - 1)]);
  return name;
}

bool IsWorkName(std::string_view name) {
  const std::string_view prefix = kWorkNamePrefix;
  // ".vsx-ab12cd" passes with 5 + 6 characters; ".vsx128.lock" fails, so the lock file is never
  // taken for a work file.
  if (name.size() != prefix.size() + kWorkNameRandomLength || !name.starts_with(prefix)) {
    return false;
  }
  return name.substr(prefix.size()).find_first_not_of(kAlphabet) == std::string_view::npos;
}

bool FileSystemTypeIn(int fd, std::span<const unsigned long> types) {
  struct statfs fs;
  if (fstatfs(fd, &fs) != 0) return false;
  return std::find(types.begin(), types.end(), static_cast<unsigned long>(fs.f_type)) !=
         types.end();
}

namespace {

constexpr unsigned long kDurable[] = {kExtFileSystem, kXfsFileSystem, kBtrfsFileSystem,
                                      kF2fsFileSystem};

}  // namespace

bool FileSystemSyncIsDurable(int fd) {
  return FileSystemTypeIn(fd, kDurable);
}

bool AttributesNow(int dirFd, const char* name, struct stat& st) {
  struct statx now;
  if (statx(dirFd, name, AT_SYMLINK_NOFOLLOW | AT_STATX_FORCE_SYNC, STATX_BASIC_STATS, &now) != 0) {
    return false;
  }
  // Fields not set below, such as st_gid, stay 0, so callers must not read them. On failure `st`
  // is left as it was.
  st = {};
  st.st_dev = makedev(now.stx_dev_major, now.stx_dev_minor);
  st.st_ino = now.stx_ino;
  st.st_mode = now.stx_mode;
  st.st_nlink = now.stx_nlink;
  st.st_uid = now.stx_uid;
  st.st_size = static_cast<off_t>(now.stx_size);
  st.st_mtim = {now.stx_mtime.tv_sec, now.stx_mtime.tv_nsec};
  return true;
}

bool FileSystemSyncIsDurableOn(dev_t device, int fd) {
  // A call meets few devices; past this many each is asked every time.
  constexpr std::size_t kRememberedDevices = 64;
  static std::mutex lock;
  static std::vector<std::pair<dev_t, bool>> known;
  {
    const std::lock_guard hold(lock);
    const auto found = std::find_if(known.begin(), known.end(),
                                    [device](const auto& d) { return d.first == device; });
    if (found != known.end()) return found->second;
  }
  // Asked with the mutex released, so a slow file system holds up no other thread's lookup.
  struct statfs fs;
  // What cannot be told is not remembered, and counts as not durable.
  if (fstatfs(fd, &fs) != 0) return false;
  const bool durable = std::find(std::begin(kDurable), std::end(kDurable),
                                 static_cast<unsigned long>(fs.f_type)) != std::end(kDurable);
  const std::lock_guard hold(lock);
  // Two threads that both missed may add the same device twice; the search takes the first entry,
  // and the second only uses up a place.
  if (known.size() < kRememberedDevices) known.emplace_back(device, durable);
  return durable;
}

}  // namespace vsx
