// Names on drive C: are DOS names, which ignore letter case.
#pragma once

#include <string>
#include <string_view>

namespace vsx {

// A character of a DOS name as letter case is ignored: a to z as A to Z,
// every other byte as itself.
char DosFolded(char c);

// The host path of `rest` (host spelling, '/' between its parts) below the
// folder `root`. Each part that names nothing exactly takes the one name in
// its folder that matches it without regard to case; where none or several
// do, that part and those after it stay as written, naming nothing.
std::string FindOnDrive(const std::string& root, std::string_view rest);

}  // namespace vsx
