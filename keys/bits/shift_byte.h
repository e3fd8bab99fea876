// The program's one-byte shift, used for the user names of an encrypted
// header and for the cells of the private key file.
#pragma once

#include <cstdint>

namespace vsx {

// The bound and the amount of the shift. With S = 128 the shift is its own
// inverse on every byte, and the only byte it turns into 27 (the header's
// separator) is 155.
inline constexpr std::uint8_t kShiftConstant = 128;

constexpr std::uint8_t ShiftByte(std::uint8_t b) {
  return b <= kShiftConstant ? static_cast<std::uint8_t>(b + kShiftConstant)
                             : static_cast<std::uint8_t>(b - kShiftConstant);
}

}  // namespace vsx
