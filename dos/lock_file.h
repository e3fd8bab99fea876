// The drive lock where `flock` is refused: the open-file-description lock
// of `fcntl` on a small lock file kept in the folder whose `flock` was
// refused. The lock file is made on first use and then never removed or
// replaced, so that every program on that file system locks one object
// whether the file it changes is there yet or not; a file that is replaced
// by a rename could not serve, as a program that opened it before the
// rename would lock a file no other program sees any more.
#pragma once

#include <string_view>

#include "dos/resolved_path.h"

namespace vsx {

// The lock file's name; hidden, and not a work name, so that the clean-up
// of left work files leaves it.
inline constexpr char kLockFileName[] = ".vsx128.lock";

// Waits for the lock on `folderFd`'s lock file and returns the descriptor
// that holds it (closing it releases the lock). The lock is held only once
// the name still leads to the file locked: whoever put another file at the
// name meanwhile would hold that one's lock. Throws `LockRefused` for
// `path`, the file to change, where `fcntl` refuses too (`flockWhy` says
// why `flock` did), or the run-time error of `lockFile` where it cannot be
// made or is not a file (a link, a pipe, a folder planted there).
int LockFileInFolder(int folderFd, const ResolvedPath& path, const ResolvedPath& lockFile,
                     std::string_view flockWhy);

}  // namespace vsx
