// Typed and converted text reaches the program as CP437 only through
// well-formed UTF-8: malformed forms must not turn into other characters.
#include <gtest/gtest.h>

#include <string>

#include "cp437/cp437.h"

namespace vsx {
namespace {

TEST(Utf8DecodingTest, MalformedFormsAreDropped) {
  struct Case {
    const char* intent;
    std::string utf8;
    std::string cp437;
  };
  const Case cases[] = {
      {"plain ASCII", "a/b", "a/b"},
      {"a two-byte glyph CP437 has", "\xC3\xA9", "\x82"},
      {"a three-byte box glyph", "\xE2\x95\x94", "\xC9"},
      {"overlong slash",
       "a\xC0\xAF"
       "b",
       "ab"},
      {"overlong three-byte slash",
       "a\xE0\x80\xAF"
       "b",
       "ab"},
      {"a surrogate",
       "a\xED\xA0\x80"
       "b",
       "ab"},
      {"past the last plane",
       "a\xF5\x80\x80\x80"
       "b",
       "ab"},
      {"a lone continuation byte",
       "a\x80"
       "b",
       "ab"},
      {"cut at the end", "a\xE2\x95", "a"},
      {"a character CP437 lacks",
       "a\xE2\x82\xAC"
       "b",
       "ab"},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ToCp437(c.utf8), c.cp437) << c.intent;
}

}  // namespace
}  // namespace vsx
