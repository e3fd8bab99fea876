// User names between the command line (UTF-8) and the program's files
// (CP437). Host paths are taken by ResolveHost (dos/resolved_path.h), which
// keeps each as given beside the DOS path that the program holds.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vsx {

// A user name given on the command line in the program's character set, or
// nothing when it holds a character that CP437 lacks or a control
// character, which no screen could have typed either.
std::optional<std::string> ProgramText(std::string_view utf8);

}  // namespace vsx
