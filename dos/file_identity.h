// Which file a path or a descriptor names, to tell a file from itself.
#pragma once

#include <sys/types.h>

namespace vsx {

struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

}  // namespace vsx
