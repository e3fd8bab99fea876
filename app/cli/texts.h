// Texts between the command line (UTF-8, host paths) and the program's files
// (CP437, DOS paths).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vsx {

// A user name given on the command line in the program's character set, or
// nothing when it holds a character that CP437 lacks or a control
// character, which no screen could have typed either.
std::optional<std::string> ProgramText(std::string_view utf8);

// A FILE argument as the path the DOS layer takes, or nothing when it
// cannot name that file there.
std::optional<std::string> ProgramPath(std::string_view hostPath);

}  // namespace vsx
