// Who may read a file: its permission bits, its group and its access ACL.
// Anyone who may read a .VSX can restore it, and anyone who may read the
// book or a key file learns what it holds, so a file the program makes from
// another is never open to more people than that one: it takes the other's
// group and ACL where it can, and where it cannot, fewer bits rather than
// more.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace vsx {

struct FileAccess {
  mode_t bits = 0;  // the permission bits (with an ACL, the group's are its mask)
  gid_t group = 0;
  std::string acl;  // the access ACL as the kernel stores it; empty for none
};

// The access of the open file `fd`, or nothing where it cannot be read.
std::optional<FileAccess> AccessOf(int fd);
// The same for the file at `hostPath`, links followed.
std::optional<FileAccess> AccessAt(const std::string& hostPath);

// Gives the new file `fd` the permission bits `mode` (final: no umask is
// applied) and, with a `source`, no more than the source allows: the bits
// no wider than the source's, its group and its ACL. Where the group cannot
// be carried (the user is not in it), the group's bits go and the others
// keep only what both had; where the ACL cannot be carried (the file system
// has none), only the owner keeps any. An ACL that the new file got from
// its folder, with no `source` to take one from or a source without one, is
// taken away. Returns 0, or the errno of the permission change that failed.
int GiveAccess(int fd, mode_t mode, const std::optional<FileAccess>& source);

// The permission bits `GiveAccess` leaves for `mode` and `source`, where the
// source's group was carried or not and its ACL (or, with none, the removal
// of the folder's) carried or not; to know a file it made by its bits.
mode_t BitsGiven(mode_t mode, const std::optional<FileAccess>& source, bool groupCarried,
                 bool aclCarried);

}  // namespace vsx
