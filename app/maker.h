#pragma once

#include "dos/cp437/cp437.h"

namespace vsx {

// The maker's name, as the title bar, the banner, the About box and the exit
// line show it.
inline constexpr auto kMakerName = "Lanternfish Software"_cp;

}  // namespace vsx
