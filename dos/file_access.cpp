#include "dos/file_access.h"

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>

namespace vsx {
namespace {

constexpr char kAclName[] = "system.posix_acl_access";
// An access ACL of 32 entries; longer ones are too rare to carry, and are
// then not carried (the fallback of fewer bits applies).
constexpr std::size_t kAclLimit = 4 + 32 * 8;

// The ACL read by `read` (fgetxattr or getxattr), or "" for none or one
// that cannot be read; false where the file's access cannot be known.
template <typename Read>
bool ReadAcl(Read read, std::string& acl) {
  char value[kAclLimit];
  const ssize_t n = read(value, sizeof value);
  if (n >= 0) {
    acl.assign(value, static_cast<std::size_t>(n));
    return true;
  }
  acl.clear();
  // No ACL, or a file system without any: the bits say it all.
  return errno == ENODATA || errno == EOPNOTSUPP || errno == ENOTSUP;
}

}  // namespace

std::optional<FileAccess> AccessOf(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return std::nullopt;
  FileAccess access{st.st_mode & 0777, st.st_gid, {}};
  if (!ReadAcl([fd](char* v, std::size_t n) { return fgetxattr(fd, kAclName, v, n); },
               access.acl)) {
    return std::nullopt;
  }
  return access;
}

std::optional<FileAccess> AccessAt(const std::string& hostPath) {
  struct stat st;
  if (stat(hostPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  FileAccess access{st.st_mode & 0777, st.st_gid, {}};
  const char* path = hostPath.c_str();
  if (!ReadAcl([path](char* v, std::size_t n) { return getxattr(path, kAclName, v, n); },
               access.acl)) {
    return std::nullopt;
  }
  return access;
}

mode_t BitsGiven(mode_t mode, const std::optional<FileAccess>& source, bool groupCarried,
                 bool aclCarried) {
  if (source) {
    mode &= source->bits;
    // The group's members who may not read the source would read this file
    // as others, and those of the new file's group as its group.
    if (!groupCarried) mode = (mode & 0700) | (mode & (mode >> 3) & 07);
  }
  return aclCarried ? mode : mode & 0700;
}

int GiveAccess(int fd, mode_t mode, const std::optional<FileAccess>& source) {
  bool groupCarried = true;
  bool aclCarried = true;
  if (source) {
    struct stat st;
    if (fstat(fd, &st) != 0) return errno;
    groupCarried =
        st.st_gid == source->group || fchown(fd, static_cast<uid_t>(-1), source->group) == 0;
    if (!source->acl.empty() &&
        fsetxattr(fd, kAclName, source->acl.data(), source->acl.size(), 0) != 0) {
      aclCarried = false;
    }
  }
  if (!source || source->acl.empty()) {
    // The folder's default ACL may have given the new file entries of its
    // own; the new file keeps none. A failure leaves only the owner.
    if (fremovexattr(fd, kAclName) != 0 && errno != ENODATA && errno != EOPNOTSUPP &&
        errno != ENOTSUP) {
      aclCarried = false;
    }
  }
  // After the ACL: the bits set its owner, mask and other entries.
  if (fchmod(fd, BitsGiven(mode, source, groupCarried, aclCarried)) != 0) return errno;
  return 0;
}

}  // namespace vsx
