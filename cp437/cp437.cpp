/*
 * Converts strings between CP437 and UTF-8 at run time, using the table and decoder that the
 * compile-time literals share.
 */
#include "cp437/cp437.h"

namespace vsx {

void AppendUtf8(std::string& out, std::uint8_t cp437) {
  const char32_t cp = kCp437ToUnicode[cp437];
  // No table entry lies above U+FFFF, so three bytes are enough: 0xC4 is U+2500 and becomes E2 94
  // 80.
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string Cp437ToUtf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (const char c : cp437) {
    const auto b = static_cast<std::uint8_t>(c);
    // Host paths and files keep control bytes as they are; only the glyphs
    // above 127 need translating.
    if (b < 0x80) {
      out.push_back(c);
    } else {
      AppendUtf8(out, b);
    }
  }
  return out;
}

std::string Utf8ToCp437(std::string_view utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto cp = DecodeUtf8(utf8, i);
    // DecodeUtf8 has already moved `i` past the bad byte, so skipping here cannot loop forever.
    if (!cp) continue;
    if (const auto b = UnicodeToCp437(*cp)) out.push_back(static_cast<char>(*b));
  }
  return out;
}

}  // namespace vsx
