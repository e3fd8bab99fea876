// How a rewrite of a file by name treats a name that is a symbolic link.
#pragma once

namespace vsx {

enum class Links {
  kReplace,  // the link itself is replaced by the new file
  kFollow,   // the file the link leads to is rewritten, in its own folder
};

}  // namespace vsx
