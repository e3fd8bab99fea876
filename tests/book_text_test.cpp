// The book as text: what book import reads back, in both forms, and the
// faults of text that is neither, each named by its line.
#include "cli/book/book_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vsx {
namespace {

std::string Shown(const std::vector<TextRecord>& records) {
  std::string shown;
  for (const TextRecord& r : records)
    shown += std::to_string(r.line) + ":" + r.name + "=" + r.key + ";";
  return shown;
}

const std::string kKey = std::string(32, '0') + std::string(32, '1');

TEST(BookTextTest, BothFormsReadAsTheirRecords) {
  struct Case {
    std::string text;
    std::string records;  // line:name=key; ...
  };
  const Case cases[] = {
      {"", ""},
      {"Ann\nK1\nBo\nK2\n", "1:Ann=K1;3:Bo=K2;"},
      // CR line ends, blank lines between records, no line end at the end.
      {"Ann\r\nK1\r\n\r\n  \nBo\nK2", "1:Ann=K1;5:Bo=K2;"},
      // A blank line after a name is its (empty) key: the rules refuse it.
      {"Ann\n\n", "1:Ann=;"},
      {"[]", ""},
      {"  [\n {\"slot\": 1, \"name\": \"Ann\", \"key\": \"K1\"},\n {\"key\": \"K2\", \"name\": "
       "\"Bo\"}\n]\n",
       "2:Ann=K1;3:Bo=K2;"},
      // Escapes, a pair of surrogates, and the glyph of a control byte.
      {R"([{"name": "Zo\u00eb \"Z\" \\ \/", "key": "K"}, {"name": "\ud83d\ude00\u263a", "key": "K"}])",
       "1:Zo\xc3\xab \"Z\" \\ /=K;1:\xf0\x9f\x98\x80\xe2\x98\xba=K;"},
      {"[{\"name\": \"A\\nB\", \"key\": \"K\"}]", "1:A\nB=K;"},
      // A first name that begins as JSON does is followed by its key.
      {"[{x\n" + kKey + "\n", "1:[{x=" + kKey + ";"},
      {" []\r\n" + kKey + "\r\nBo\nK2\n", "1: []=" + kKey + ";3:Bo=K2;"},
      // A key split over lines of digits, as book add - takes it, until it
      // has 64; a name of digits after a whole key is a name.
      {"Ann\n" + kKey.substr(0, 32) + "\n" + kKey.substr(32) + "\nBo\nK2\n",
       "1:Ann=" + kKey + ";4:Bo=K2;"},
      {"[{x\n" + kKey.substr(0, 30) + "\n" + kKey.substr(30) + "\n", "1:[{x=" + kKey + ";"},
      {"Ann\n" + kKey + "\n0101\nK2\n", "1:Ann=" + kKey + ";3:0101=K2;"},
  };
  for (const Case& c : cases) {
    const Refusable<std::vector<TextRecord>> records = ParseBookText(c.text);
    ASSERT_TRUE(records) << c.text << ": " << records.Why();
    EXPECT_EQ(Shown(*records), c.records) << c.text;
  }
}

TEST(BookTextTest, TextThatIsNeitherFormIsRefusedNamingTheLine) {
  struct Case {
    std::string text;
    std::string why;
  };
  const Case cases[] = {
      {"Ann\nK1\nBo\n", "line 3: a user name with no key line after it"},
      {"[{\"name\": \"Ann\", \"key\": \"K\"},]", "line 1: a record must be a JSON object"},
      {"[{\"name\": \"Ann\"}]", "line 1: a record needs both \"name\" and \"key\""},
      {"[{\"name\": \"Ann\", \"key\": 5}]", "line 1: \"key\" must be a string"},
      {"[{\"name\": \"Ann\", \"key\": \"K\"}] x", "line 1: text after the array"},
      {"[{\"name\": \"Ann\", \"key\": \"K\"}", "line 1: ',' or ']' expected after a record"},
      {"[\n{\"name\": \"A\tB\", \"key\": \"K\"}]", "line 2: \"name\" must be a string"},
      {"[{\"name\": \"\\ud83d\", \"key\": \"K\"}]", "line 1: \"name\" must be a string"},
      {"[{\"name\": \"\\x41\", \"key\": \"K\"}]", "line 1: \"name\" must be a string"},
      {"[{\"slot\" 1}]", "line 1: ':' expected after \"slot\""},
      // Which of two values counts would be a guess.
      {"[{\"name\": \"A\", \"key\": \"K\",\n \"name\": \"B\"}]",
       "line 2: \"name\" is given twice in a record"},
      {"[{1: 2}]", "line 1: a member name must be a JSON string"},
      {"[{\"name\" \"Ann\"}]", "line 1: ':' expected after \"name\""},
      // A member's name is quoted where it could act on a terminal.
      {"[{\"x\\u001b\" 1}]", "line 1: ':' expected after 'x'$'\\033'"},
      {"[{\"\\u202e\": {}}]", "line 1: $'\\342\\200\\256' must be a string or a number"},
      // '[' and a line that is no key: the JSON form, refused as such.
      {"[{x\nK\n", "line 1: a member name must be a JSON string"},
  };
  for (const Case& c : cases) {
    const Refusable<std::vector<TextRecord>> records = ParseBookText(c.text);
    ASSERT_FALSE(records) << c.text;
    EXPECT_EQ(records.Why(), c.why) << c.text;
  }
}

// Each first name too that begins as the JSON form does. The names go out
// as they are; a record no way in admits (a damaged book's) is left out.
TEST(BookTextTest, AnExportReadsBackAsTheBookLessItsDamage) {
  for (const std::string first : {"Ann", "[Ann", "[{Ann", " [ ]", "O'Brien Smith"}) {
    AddressBookSlots book;
    ClearSlots(book);
    book.recordCount = 5;
    book.names[0] = first;
    book.names[1] = "Zo\x89";  // ë in code page 437
    book.names[2] = "Short";
    book.names[3] = "Bad\x01Name";
    book.names[4] = "Cut";  // held cut short: the check of the lines found it damaged
    book.keys[0].fill('0');
    book.keys[1].fill('1');
    std::fill_n(book.keys[2].begin(), 4, '1');  // a short key
    book.keys[3].fill('0');
    book.keys[4].fill('0');
    for (const std::string& text : {BookAsLines(book, {5}), BookAsJson(book, {5})}) {
      const Refusable<std::vector<TextRecord>> records = ParseBookText(text);
      ASSERT_TRUE(records) << text << ": " << records.Why();
      ASSERT_EQ(records->size(), 2u) << text;
      EXPECT_EQ((*records)[0].name, first);
      EXPECT_EQ((*records)[0].key, std::string(64, '0'));
      EXPECT_EQ((*records)[1].name, "Zo\xc3\xab");
      EXPECT_EQ((*records)[1].key, std::string(64, '1'));
    }
  }
}

}  // namespace
}  // namespace vsx
