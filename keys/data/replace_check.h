#pragma once

#include <string_view>

namespace vsx {

// A file is replaced by naming a new file over it, which the file system
// allows whatever the old file's permissions. A file the user made
// read-only must stay as it is: this ends the program with "access denied"
// for an existing file that may not be written, before anything new is
// made.
void CheckReplaceable(std::string_view dosPath);

}  // namespace vsx
