// Host-side steps that the DOS layer's input, output and file operations
// share. Not for use outside dos/.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "dos/resolved_path.h"

namespace vsx {

// The host path of `path`; a path on no drive is a run-time error.
const std::string& HostPathOrFail(const ResolvedPath& path);

// The folder and the last part of a host path.
std::pair<std::string, std::string> SplitHost(const std::string& host);

// Syncs an open folder, so that a name made or removed in it lasts; a
// failure is a run-time error on `path`, the name made or removed.
void SyncFolder(int dirFd, const ResolvedPath& path);

// The system caches a file in runs of pages, each aligned to its size, of up
// to 2 MiB where a page is 4 KiB, and lets go only of the runs that a range
// covers whole: a range that is to let go of everything after `offset`
// starts where the run holding `offset` starts.
inline constexpr off_t kLargestCachedRun = 2 << 20;
inline off_t CachedRunStart(off_t offset) {
  return offset - offset % kLargestCachedRun;
}

// File system types, as statfs reports them (linux/magic.h).
inline constexpr unsigned long kExtFileSystem = 0xEF53;  // ext2, ext3, ext4
inline constexpr unsigned long kXfsFileSystem = 0x58465342;
inline constexpr unsigned long kBtrfsFileSystem = 0x9123683E;
inline constexpr unsigned long kF2fsFileSystem = 0xF2F52010;
inline constexpr unsigned long kTmpfsFileSystem = 0x01021994;
inline constexpr unsigned long kRamfsFileSystem = 0x858458F6;
inline constexpr unsigned long kFatFileSystem = 0x4D44;
inline constexpr unsigned long kExfatFileSystem = 0x2011BAB0;

// Whether the file system that holds the open file or folder `fd` is of
// one of `types`; false where that cannot be told.
bool FileSystemTypeIn(int fd, std::span<const unsigned long> types);

// Whether one `syncfs` of the file system that holds the open file or
// folder `fd` makes every file and name on it durable, by the file
// system's type: true for the local journalling and copy-on-write file
// systems (ext2/3/4, xfs, btrfs, f2fs), whose sync writes every dirty
// inode and folder of the device. Elsewhere (FUSE, which passes a
// `syncfs` on to no daemon; NFS, CIFS, 9p, overlay, tmpfs, ...) it may
// mean nothing, and each file and folder is synced by itself, and each
// file once more after it takes its name (`OutputFile::SyncTargetFolder`).
bool FileSystemSyncIsDurable(int fd);
// The same for `fd` on the device `device`, asked of the file system once
// for each device a process meets: a device's file system stays one type
// while it is mounted, and a statfs sums counters of every processor.
bool FileSystemSyncIsDurableOn(dev_t device, int fd);

// The attributes of the entry `name` in `dirFd`, links not followed, as
// the file system has them now: a network file system's client is made to
// ask its server, where a plain stat may answer from what it cached
// seconds ago. False where there is no such entry.
bool AttributesNow(int dirFd, const char* name, struct stat& st);

// A fresh hidden name for a work file, and the test for one. A new name
// that is taken gets another try, up to `kWorkNameTries` in all.
std::string NewWorkName();
bool IsWorkName(std::string_view name);
inline constexpr int kWorkNameTries = 100;

// `call` made again for as long as a signal cuts it short (EINTR): its
// last result, errno kept.
template <typename Call>
int RetriedOnSignal(Call call) {
  int result;
  do {
    result = call();
  } while (result != 0 && errno == EINTR);
  return result;
}

}  // namespace vsx
