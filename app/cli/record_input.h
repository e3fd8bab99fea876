// User names and keys given to the command line (UTF-8), held to the rule
// of keys/data/record_rules.h, for `key new`, `book add` and the import.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vsx {

// `utf8` as a user name the program stores (CP437), or nothing with `why`
// set to a one-line reason (UTF-8) that names the offending character by
// its code.
std::optional<std::string> UserNameFromText(std::string_view utf8, std::string& why);

}  // namespace vsx
