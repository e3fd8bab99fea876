#include "cp437/cp437.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/program_test.h"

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

// The glyph of each byte, read from tests/fixtures/cp437_glyphs.txt: a
// literal reference apart from the program's table.
std::vector<std::string> ReferenceGlyphs() {
  std::ifstream in(testing::FixturePath("cp437_glyphs.txt"));
  EXPECT_TRUE(in.is_open()) << "missing fixture cp437_glyphs.txt";
  std::vector<std::string> glyphs;
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with("#")) continue;
    for (std::size_t i = 0; i < line.size();) {
      const std::size_t start = i;
      EXPECT_TRUE(DecodeUtf8(line, i)) << "a broken glyph in the fixture";
      glyphs.push_back(line.substr(start, i - start));
    }
  }
  return glyphs;
}

// Every byte against the reference, both ways: a swapped pair of entries
// would change names on the screen and in stored files.
TEST(Cp437, TheWholeTableMatchesTheReference) {
  const std::vector<std::string> glyphs = ReferenceGlyphs();
  ASSERT_EQ(glyphs.size(), 256u);
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE("byte " + std::to_string(b) + ", glyph " + glyphs[b]);
    const auto byte = static_cast<std::uint8_t>(b);
    std::string shown;
    AppendUtf8(shown, byte);
    EXPECT_EQ(shown, glyphs[b]);
    std::size_t i = 0;
    const std::optional<char32_t> cp = DecodeUtf8(glyphs[b], i);
    ASSERT_TRUE(cp);
    EXPECT_EQ(UnicodeToCp437(*cp), std::optional<std::uint8_t>(b == 0 ? ' ' : byte));
    if (b >= 128) {
      // Text above ASCII, as files and paths carry it.
      EXPECT_EQ(Cp437ToUtf8(std::string(1, static_cast<char>(byte))), glyphs[b]);
      EXPECT_EQ(Utf8ToCp437(glyphs[b]), std::string(1, static_cast<char>(byte)));
    }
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
