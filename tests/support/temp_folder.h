// The folders the tests make for their files, under TMPDIR as every other
// program puts its temporary files, or under /tmp where TMPDIR is not set.
#pragma once

#include <string>
#include <string_view>

namespace vsx::testing {

// A new folder, owner-only, named `prefix` and six random letters; empty
// when it cannot be made.
std::string NewTempFolder(std::string_view prefix);

}  // namespace vsx::testing
