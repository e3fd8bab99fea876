#pragma once

#include <array>
#include <cstdint>

namespace vsx {

// A 64-bit key as 64 one-byte cells, each 0 or 1. Cell i (1-based, as the
// key is written) is element i - 1.
using KeyBits = std::array<std::uint8_t, 64>;

}  // namespace vsx
