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

// A FILE argument (a host path, any bytes) as the path the DOS layer takes
// for that very host file, as `vsx128 FILE` takes its FILE: every host
// name can be given.
std::string ProgramPath(std::string_view hostPath);

// A path the DOS layer made from one of ProgramPath's (an output's name)
// as the host spells it, for a result line.
std::string HostName(std::string_view programPath);

}  // namespace vsx
