// A key as the program holds it, and its digit form.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vsx {

inline constexpr std::size_t kKeyCells = 64;

// A 64-bit key as 64 one-byte cells, each 0 or 1. Cell i (1-based, as the
// key is written) is element i - 1.
using KeyBits = std::array<std::uint8_t, kKeyCells>;

// The key as files and screens write it: 64 characters '0' and '1', cell 1
// first. A cell other than 1 is written as '0'.
std::string KeyDigits(const KeyBits& key);
// One cell of it.
constexpr char KeyDigit(std::uint8_t cell) {
  return cell == 1 ? '1' : '0';
}

// The key of exactly 64 digits 0 and 1, or nothing for any other text
// (blanks of a short key included).
std::optional<KeyBits> KeyFromDigits(std::string_view digits);

}  // namespace vsx
