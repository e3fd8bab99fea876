// JSON text for `book --json` and `info --json`.
#pragma once

#include <string>
#include <string_view>

namespace vsx {

// `text` (UTF-8) as a JSON string, quotes included. A byte that is not
// UTF-8 (a host path may hold any) becomes \udcXX, a lone low surrogate
// that stands for byte XX, so that the name can be recovered
// (`.encode("utf-8", "surrogateescape")` in Python). A character kept from
// the terminal (terminal_unsafe.h) is written \uXXXX.
std::string JsonString(std::string_view text);

}  // namespace vsx
