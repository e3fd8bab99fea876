// The names the program shows of itself: its maker and the product with its
// version.
#pragma once

#include "cp437/cp437.h"

namespace vsx {

// The maker's name, as the title bar, the banner, the About box and the exit
// line show it.
inline constexpr auto kMakerName = "Lanternfish Software"_cp;

// The product and its version, as the title bar, the About box, the exit
// line and --version show it.
inline constexpr auto kProductVersion = "VSX 128 Version 1.0"_cp;

}  // namespace vsx
