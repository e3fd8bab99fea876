/*
 * Appends an encrypted file's header to a string, field by field, each closed by 27. The writer
 * tests neither names nor extension. The two checks must therefore pass first, or a stray 27 ends
 * a field early on reading.
 */
#include "crypt/format/encrypted_header.h"

#include <algorithm>

#include "keys/bits/shift_byte.h"

namespace vsx {

namespace {

// The only byte that the shift turns into the separator.
constexpr char kShiftsOntoSeparator = static_cast<char>(ShiftByte(kHeaderMarker));

void AppendShifted(std::string& out, std::string_view name) {
  for (const char c : name) {
    out.push_back(static_cast<char>(ShiftByte(static_cast<std::uint8_t>(c))));
  }
  out.push_back(static_cast<char>(kHeaderMarker));
}

// Cells of 0 or 1 cannot be mistaken for the closing 27.
void AppendCells(std::string& out, const KeyBits& key) {
  for (const std::uint8_t cell : key) out.push_back(static_cast<char>(cell));
  out.push_back(static_cast<char>(kHeaderMarker));
}

}  // namespace

// Shifting 27 twice gives 27, so the constant above does shift onto the separator.
static_assert(ShiftByte(ShiftByte(kHeaderMarker)) == kHeaderMarker);

bool NameFieldWritable(std::string_view name) {
  return name.size() <= kMaxNameField &&
         std::find(name.begin(), name.end(), kShiftsOntoSeparator) == name.end();
}

// Extensions are stored unshifted, so 27 itself is barred here, not 155.
bool ExtensionFieldWritable(std::string_view extension) {
  return extension.size() <= kMaxNameField &&
         extension.find(static_cast<char>(kHeaderMarker)) == std::string_view::npos;
}

std::size_t EncryptedHeaderLength(const EncryptedHeader& header) {
  return header.recipientName.size() + header.senderName.size() + header.sourceExtension.size() +
         kFixedHeaderBytes;
}

void WriteEncryptedHeader(std::string& out, const EncryptedHeader& header) {
  out.reserve(out.size() + EncryptedHeaderLength(header));
  out.push_back(static_cast<char>(kHeaderMarker));
  AppendShifted(out, header.recipientName);
  AppendShifted(out, header.senderName);
  AppendCells(out, header.senderKey);
  AppendCells(out, header.recipientKey);
  const std::size_t count = std::min(header.leadingCount, kLeadingByteCount);
  // Always three bytes, as the reader takes them by position: a count of 1 gives the first byte,
  // 0, 0.
  for (std::size_t i = 0; i < kLeadingByteCount; ++i) {
    out.push_back(static_cast<char>(i < count ? header.leadingBytes[i] : 0));
  }
  out.push_back(static_cast<char>(kHeaderMarker));
  out.append(header.sourceExtension);
  out.push_back(static_cast<char>(kHeaderMarker));
}

}  // namespace vsx
