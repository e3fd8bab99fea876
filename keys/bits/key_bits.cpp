/*
 * Turns key cells into digit text and back; for cells of 0 and 1 the round trip gives the same
 * key.
 */
#include "keys/bits/key_bits.h"

namespace vsx {

std::string KeyDigits(const KeyBits& key) {
  std::string digits;
  digits.reserve(key.size());
  for (const std::uint8_t cell : key) digits.push_back(KeyDigit(cell));
  return digits;
}

std::optional<KeyBits> KeyFromDigits(std::string_view digits) {
  // Must come first: the loop indexes the text up to 63.
  if (digits.size() != kKeyCells) return std::nullopt;
  KeyBits key{};
  for (std::size_t i = 0; i < key.size(); ++i) {
    if (digits[i] != '0' && digits[i] != '1') return std::nullopt;
    key[i] = static_cast<std::uint8_t>(digits[i] - '0');
  }
  return key;
}

}  // namespace vsx
