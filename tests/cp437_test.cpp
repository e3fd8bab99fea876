#include "cp437/cp437.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace vsx {
namespace {

std::string AllBytes() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
  return bytes;
}

// Files and paths: every byte survives the trip to UTF-8 and back.
TEST(Cp437, TextRoundTripsAllBytes) {
  const std::string bytes = AllBytes();
  EXPECT_EQ(Utf8ToCp437(Cp437ToUtf8(bytes)), bytes);
}

// Screen form: each byte's glyph reads back as that byte, the control-code
// glyphs included; only 0 shows as a blank.
TEST(Cp437, ScreenGlyphsReadBackAsTheirByte) {
  for (int b = 0; b < 256; ++b) {
    std::string glyph;
    AppendUtf8(glyph, static_cast<std::uint8_t>(b));
    std::size_t i = 0;
    const std::optional<char32_t> cp = DecodeUtf8(glyph, i);
    ASSERT_TRUE(cp) << "byte " << b;
    EXPECT_EQ(i, glyph.size()) << "byte " << b;
    const int expected = b == 0 ? ' ' : b;
    EXPECT_EQ(UnicodeToCp437(*cp), std::optional<std::uint8_t>(expected)) << "byte " << b;
  }
}

TEST(Cp437, TableHasTheCodePageGlyphs) {
  struct Case {
    int byte;
    const char* utf8;
  };
  const Case cases[] = {
      {0x01, "☺"}, {0x7F, "⌂"}, {0x80, "Ç"}, {0x82, "é"}, {0x9B, "¢"},      {0xB0, "░"},
      {0xB3, "│"}, {0xBA, "║"}, {0xC4, "─"}, {0xC9, "╔"}, {0xCD, "═"},      {0xDB, "█"},
      {0xE1, "ß"}, {0xE3, "π"}, {0xF8, "°"}, {0xFE, "■"}, {0xFF, "\u00A0"},
  };
  for (const Case& c : cases) {
    std::string glyph;
    AppendUtf8(glyph, static_cast<std::uint8_t>(c.byte));
    EXPECT_EQ(glyph, c.utf8) << "byte " << c.byte;
  }
}

TEST(Cp437, LiteralIsConvertedAtCompileTime) {
  constexpr auto title = "╔═ Ünï ═╗"_cp;
  static_assert(title.size() == 9);
  EXPECT_EQ(title.str(), "\xC9\xCD \x9An\x8B \xCD\xBB");
  EXPECT_EQ(std::string("plain ASCII"_cp.view()), "plain ASCII");
}

// Typed text: what CP437 lacks and broken sequences are dropped, the rest
// kept in order.
TEST(Cp437, Utf8DropsWhatCodePageLacks) {
  struct Case {
    const char* utf8;
    std::string cp437;
  };
  const Case cases[] = {
      {"a€b", "ab"},       // no euro sign in CP437
      {"x\xC3", "x"},      // truncated two-byte sequence at the end
      {"a\xE2\x95", "a"},  // truncated three-byte sequence at the end
      {"\xFF"
       "é",
       "\x82"},                    // a byte that starts no sequence
      {"\xC3(z", "(z"},            // a lead byte without its continuation
      {"\xF0\x9F\x98\x80!", "!"},  // four-byte emoji
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ToCp437(c.utf8), c.cp437) << c.utf8;
}

}  // namespace
}  // namespace vsx
