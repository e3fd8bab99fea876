// Paths typed into the boxes that ask for a file (Open file, SAVE FILE AS):
// a leading "~" stands for the home folder, and Tab completes names.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vsx {

// `typed` with a leading "~", "~/" or "~\" read as the home folder, as a
// shell reads it; any other path unchanged.
std::string ExpandHome(std::string_view typed);

// The completion of `typed` for Tab: its last part completed to the one name
// in its folder that it starts, with a separator after a folder, or to the
// longest start that several such names share. On drive C: the names match
// without regard to case. Names the screen cannot spell are left out.
// Nothing when no name matches.
std::optional<std::string> CompletePath(std::string_view typed);

}  // namespace vsx
