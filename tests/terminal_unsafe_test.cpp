// The characters kept from the terminal are those the Unicode character
// database names, read from its own files, so that the table cannot drift
// from them: the controls (general category Cc), Bidi_Control, the line and
// paragraph separators (Zl, Zp) and Default_Ignorable_Code_Point.
#include "cli/output/terminal_unsafe.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/output/json.h"
#include "cli/output/quoting.h"

namespace vsx {
namespace {

constexpr const char* kUnicodeFolder = "/usr/share/unicode/";
constexpr char32_t kLastCodePoint = 0x10FFFF;

// Marks in `kept` each code point of `file` whose field `field` (after the
// code point or range in field 0) is `value`.
bool MarkFromFile(const std::string& file, std::size_t field, const std::string& value,
                  std::vector<bool>& kept) {
  std::ifstream in(kUnicodeFolder + file);
  if (!in) return false;
  std::string line;
  // UnicodeData.txt gives a large range as a <..., First> line and a
  // <..., Last> line.
  long rangeStart = -1;
  while (std::getline(in, line)) {
    line = line.substr(0, line.find('#'));
    std::vector<std::string> fields;
    std::stringstream split(line);
    for (std::string f; std::getline(split, f, ';');) {
      f.erase(0, f.find_first_not_of(' '));
      f.erase(f.find_last_not_of(' ') + 1);
      fields.push_back(f);
    }
    if (fields.size() <= field) continue;
    const std::size_t dots = fields[0].find("..");
    long first = std::stol(fields[0].substr(0, dots), nullptr, 16);
    const long last =
        dots == std::string::npos ? first : std::stol(fields[0].substr(dots + 2), nullptr, 16);
    if (fields.size() > 1 && fields[1].find(", First>") != std::string::npos) {
      rangeStart = first;
      continue;
    }
    if (fields.size() > 1 && fields[1].find(", Last>") != std::string::npos) first = rangeStart;
    if (fields[field] != value) continue;
    for (long cp = first; cp <= last; ++cp) kept[static_cast<std::size_t>(cp)] = true;
  }
  return true;
}

class TerminalUnsafeTest : public testing::Test {
 protected:
  void SetUp() override {
    kept_.assign(kLastCodePoint + 1, false);
    const bool read =
        MarkFromFile("UnicodeData.txt", 2, "Cc", kept_) &&
        MarkFromFile("UnicodeData.txt", 2, "Zl", kept_) &&
        MarkFromFile("UnicodeData.txt", 2, "Zp", kept_) &&
        MarkFromFile("PropList.txt", 1, "Bidi_Control", kept_) &&
        MarkFromFile("DerivedCoreProperties.txt", 1, "Default_Ignorable_Code_Point", kept_);
    if (!read) {
      const char* noSkips = std::getenv("VSX_NO_SKIPS");
      if (noSkips != nullptr && std::string(noSkips) == "1") {
        FAIL() << "the Unicode character database is not in " << kUnicodeFolder
               << " (Debian's unicode-data)";
      }
      GTEST_SKIP() << "no Unicode character database in " << kUnicodeFolder;
    }
  }
  std::vector<bool> kept_;
};

bool IsSurrogate(char32_t cp) {
  return cp >= 0xD800 && cp <= 0xDFFF;
}

std::string Utf8(char32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

TEST_F(TerminalUnsafeTest, TheTableIsTheUnicodeDatabasesAndNoMore) {
  int wrong = 0;
  for (char32_t cp = 0; cp <= kLastCodePoint; ++cp) {
    if (IsSurrogate(cp) || KeptFromTerminal(cp) == kept_[cp]) continue;
    if (++wrong <= 10)
      ADD_FAILURE() << std::hex << "U+" << static_cast<unsigned>(cp) << " is "
                    << (kept_[cp] ? "let through" : "kept back");
  }
  EXPECT_EQ(wrong, 0);
}

// Text quotes every one of them and JSON escapes it, so that none reaches a
// terminal raw; a character beside them stays as it is in both.
TEST_F(TerminalUnsafeTest, TextQuotesThemAndJsonEscapesThem) {
  for (char32_t cp = 0; cp <= kLastCodePoint; ++cp) {
    if (IsSurrogate(cp) || cp == '\'' || cp == '"' || cp == '\\') continue;
    std::string name = "a";
    name += Utf8(cp);
    name += 'b';
    const std::string json = JsonString(name);
    if (kept_[cp]) {
      ASSERT_EQ(json.find(Utf8(cp)), std::string::npos) << std::hex << static_cast<unsigned>(cp);
      ASSERT_EQ(QuotedName(name).find(Utf8(cp)), std::string::npos)
          << std::hex << static_cast<unsigned>(cp);
      ASSERT_FALSE(ShownAsItIs(name));
    } else if (cp >= 0xA0 && cp % 97 == 0) {  // a sample of the rest
      ASSERT_EQ(json, "\"" + name + "\"") << std::hex << static_cast<unsigned>(cp);
      ASSERT_TRUE(ShownAsItIs(name)) << std::hex << static_cast<unsigned>(cp);
    }
  }
  // Above U+FFFF JSON spells a character as its two surrogates.
  EXPECT_EQ(JsonString("\xf3\xa0\x80\x81"), "\"\\udb40\\udc01\"");  // U+E0001, language tag
  EXPECT_EQ(JsonString("\xe2\x80\xae"), "\"\\u202e\"");
  EXPECT_EQ(JsonString("\xc2\x9b"), "\"\\u009b\"");
}

}  // namespace
}  // namespace vsx
