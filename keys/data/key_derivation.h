// The fixed derivation that turns a public key into the private key, and the
// operation that gives the public key back.
#pragma once

#include <array>
#include <cstdint>

#include "keys/bits/key_bits.h"
#include "keys/bits/shift_byte.h"

namespace vsx {

// Private key cell i (1-based) is element i - 1.
using PrivateKeyCells = std::array<std::uint8_t, 64>;

// Entry k (0-based) is added to cells k + 1, k + 9, ... k + 57. The zeros
// give cells of value 0, which the private key file stores as the shift
// constant itself.
inline constexpr std::array<std::uint8_t, 8> KeyAddendTable = {5, 0, 9, 2, 7, 0, 3, 6};

namespace key_derivation_detail {
constexpr bool TableFitsTheShift() {
  bool hasZero = false;
  for (const std::uint8_t entry : KeyAddendTable) {
    // A cell can reach entry + 1; stored shifted it must stay below 256 so
    // that the shift gives it back.
    if (entry + 1 + kShiftConstant > 255) return false;
    if (entry == 0) hasZero = true;
  }
  return hasZero;
}
}  // namespace key_derivation_detail
static_assert(key_derivation_detail::TableFitsTheShift());

// Complement (1 becomes 0, anything else 1), reverse, add the table.
PrivateKeyCells DerivePrivateKey(const KeyBits& publicKey);
// Subtract the table modulo 256, reverse, complement: every cell of the
// result is 0 or 1, whatever the input.
KeyBits UndoKeyDerivation(const PrivateKeyCells& cells);

}  // namespace vsx
