// The header of an encrypted file: a marker, the recipient and sender names
// (shifted), both public keys, the source's first three bytes and its
// extension, each field closed by the separator 27. The body follows.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "crypt/format/name_field.h"
#include "keys/bits/key_bits.h"

namespace vsx {

inline constexpr std::size_t kLeadingByteCount = 3;
// The marker before the names and the separator after each of the six
// fields (two names, two keys, the leading bytes, the extension).
inline constexpr std::size_t kMarkerAndSeparators = 1 + 6;
// The header's length less its names and extension.
inline constexpr std::size_t kFixedHeaderBytes =
    kMarkerAndSeparators + 2 * kKeyCells + kLeadingByteCount;

struct EncryptedHeader {
  std::string recipientName, senderName;  // unshifted
  KeyBits senderKey{}, recipientKey{};
  std::array<std::uint8_t, kLeadingByteCount> leadingBytes{};
  // How many leading bytes the source had (a source may be shorter than
  // three bytes); the writer stores 0 for the others. A reader always counts
  // three.
  std::size_t leadingCount = kLeadingByteCount;
  // The source's extension with its dot, stored whole, or empty.
  std::string sourceExtension;
};

// Whether `name` can go into a name field and read back the same: at most
// 255 bytes, and no byte that the shift turns into the separator (155).
bool NameFieldWritable(std::string_view name);
// Whether `extension` can go into the extension field: at most 255 bytes
// and no separator byte.
bool ExtensionFieldWritable(std::string_view extension);

// n + m + e + 138.
std::size_t EncryptedHeaderLength(const EncryptedHeader& header);

// Appends the header's bytes to `out`, ready for the first body byte. The
// names and extension must be writable (see above); keys are written as
// stored, one byte a cell.
void WriteEncryptedHeader(std::string& out, const EncryptedHeader& header);

enum class HeaderResult {
  kOk,
  kNotEncrypted,      // the first byte is not 27; nothing else was read
  kTruncated,         // the input ended inside the header
  kNameTooLong,       // a user name ran past 255 bytes
  kExtensionTooLong,  // the extension ran past 255 bytes
};

// Reads a header from `next()` (a byte, or -1 at the end) into `header`,
// stopping after the separator behind the extension, so that the next byte
// is the first body byte. Never asks for a byte after the end, after a
// failure's cause, or past that separator. The key blocks are read up to
// their separator; cells beyond 64 are passed over and missing ones are 0.
// On failure `header` holds what was read so far.
template <typename NextByte>
HeaderResult ReadEncryptedHeader(NextByte&& next, EncryptedHeader& header) {
  header = EncryptedHeader{};
  if (next() != kHeaderMarker) return HeaderResult::kNotEncrypted;

  const auto fieldResult = [](FieldEnd end) {
    switch (end) {
      case FieldEnd::kSeparator:
        return HeaderResult::kOk;
      case FieldEnd::kEndOfFile:
        return HeaderResult::kTruncated;
      case FieldEnd::kTooLong:
        break;
    }
    return HeaderResult::kNameTooLong;
  };
  for (std::string* name : {&header.recipientName, &header.senderName}) {
    const HeaderResult result = fieldResult(ReadNameField(next, *name));
    if (result != HeaderResult::kOk) return result;
  }

  for (KeyBits* key : {&header.senderKey, &header.recipientKey}) {
    for (std::size_t cell = 0;; ++cell) {
      const int b = next();
      if (b < 0) return HeaderResult::kTruncated;
      if (b == kHeaderMarker) break;
      if (cell < key->size()) (*key)[cell] = static_cast<std::uint8_t>(b);
    }
  }

  for (std::uint8_t& leading : header.leadingBytes) {
    const int b = next();
    if (b < 0) return HeaderResult::kTruncated;
    leading = static_cast<std::uint8_t>(b);
  }
  header.leadingCount = kLeadingByteCount;
  // The separator behind the leading bytes: a leading byte may itself be 27,
  // so this one is taken by position and its value not tested.
  if (next() < 0) return HeaderResult::kTruncated;

  for (;;) {
    const int b = next();
    if (b < 0) return HeaderResult::kTruncated;
    if (b == kHeaderMarker) return HeaderResult::kOk;
    if (header.sourceExtension.size() == kMaxNameField) return HeaderResult::kExtensionTooLong;
    header.sourceExtension.push_back(static_cast<char>(b));
  }
}

}  // namespace vsx
