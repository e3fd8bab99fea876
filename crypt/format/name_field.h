// Reading one name field of an encrypted header: bytes up to the next 27,
// each shifted back. Shared by the main screen's statistics box and the full
// header reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "keys/bits/shift_byte.h"

namespace vsx {

inline constexpr std::uint8_t kHeaderMarker = 27;
// Name fields longer than this are not a header this program wrote.
inline constexpr std::size_t kMaxNameField = 255;

enum class FieldEnd { kSeparator, kEndOfFile, kTooLong };

// Reads a name field from `next()` (which returns a byte, or -1 at the end)
// into `name`, unshifted, stopping after the closing 27, at the end of the
// input, or once `kMaxNameField` bytes were taken without a separator.
template <typename NextByte>
FieldEnd ReadNameField(NextByte&& next, std::string& name) {
  name.clear();
  for (;;) {
    const int b = next();
    if (b < 0) return FieldEnd::kEndOfFile;
    if (b == kHeaderMarker) return FieldEnd::kSeparator;
    if (name.size() == kMaxNameField) return FieldEnd::kTooLong;
    name.push_back(static_cast<char>(ShiftByte(static_cast<std::uint8_t>(b))));
  }
}

// The first fields of a file as the main screen's statistics box shows
// them: whether the file begins like an encrypted file, and the recipient
// (To) and sender (From) names as far as they could be read.
struct HeaderNames {
  bool encrypted = false;
  std::string to;
  std::string from;
};

// Reads nothing beyond the marker when the first byte is not 27, and
// nothing beyond the end of the input or of an overlong field.
template <typename NextByte>
HeaderNames ReadHeaderNames(NextByte&& next) {
  HeaderNames names;
  if (next() != kHeaderMarker) return names;
  names.encrypted = true;
  if (ReadNameField(next, names.to) == FieldEnd::kSeparator) ReadNameField(next, names.from);
  return names;
}

}  // namespace vsx
