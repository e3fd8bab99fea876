// JSON text for `book --json` and `info --json`.
#pragma once

#include <string>
#include <string_view>

namespace vsx {

// `text` (UTF-8) as a JSON string, quotes included. Bytes that are not UTF-8
// (a host path may hold any) become U+FFFD, so the output is always JSON.
std::string JsonString(std::string_view text);

}  // namespace vsx
