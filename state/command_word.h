// The pending command, named by the menu that stored it; empty when none.
// Only the menus store a word and only the command loop clears it.
#pragma once

#include <string>

namespace vsx {

extern std::string CommandWord;

}  // namespace vsx
