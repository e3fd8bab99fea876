// The record lines of standard input, as `book add -` and `key restore -`
// read them: the name, then the key on one line or a few, and nothing read
// past the line that completes the key.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "cli/book/record_input.h"

namespace vsx {
namespace {

const std::string kKey = std::string(32, '0') + std::string(32, '1');

struct Read {
  bool any = false;
  std::string name;
  std::string key;
  std::string left;  // what the reader did not take
};

Read ReadFrom(const std::string& input) {
  std::size_t at = 0;
  const NextInputByte next = [&] {
    return at < input.size() ? static_cast<unsigned char>(input[at++]) : -1;
  };
  Read read;
  read.any = ReadRecordLines(next, read.name, read.key);
  read.left = input.substr(at);
  return read;
}

TEST(RecordLinesTest, NameThenKeyAndNothingPastIt) {
  struct Case {
    std::string input;
    std::string name;
    std::string key;  // as the key rule sees it: blanks and line breaks dropped
    std::string left;
  };
  const Case cases[] = {
      {"Ann\n" + kKey + "\nmore\n", "Ann", kKey, "more\n"},
      // CR line ends, the key as a screen shows it, blank lines among it.
      {"Ann\r\n" + kKey.substr(0, 32) + "\r\n\r\n  \n" + kKey.substr(32) + "\nx", "Ann", kKey, "x"},
      {"Zo\xc3\xab B\n0000 0000\t" + kKey.substr(8) + "\n\n", "Zo\xc3\xab B", kKey, "\n"},
      // A short key is read to the input's end, for the rule to refuse.
      {"Ann\n0101\n", "Ann", "0101", ""},
      {"Ann", "Ann", "", ""},
      {"\n", "", "", ""},
  };
  for (const Case& c : cases) {
    const Read read = ReadFrom(c.input);
    EXPECT_TRUE(read.any) << c.input;
    EXPECT_EQ(read.name, c.name) << c.input;
    EXPECT_EQ(read.key, c.key) << c.input;
    EXPECT_EQ(read.left, c.left) << c.input;
  }
  EXPECT_FALSE(ReadFrom("").any);
}

// Lines of blanks were once kept whole and scanned again for every line:
// a few megabytes of them took memory and quadratic time.
TEST(RecordLinesTest, LinesOfBlanksCostNothing) {
  std::string input = "Ann\n";
  const std::string blanks(4000, ' ');
  for (int i = 0; i < 2000; ++i) input += blanks + "\n";
  input += kKey + "\n";
  const Read read = ReadFrom(input);
  EXPECT_EQ(read.key, kKey);
  EXPECT_EQ(read.left, "");
}

// Input that never gives a record (blank lines for ever) ends where the
// cap does, and says it was cut; a record within it is read as it is.
TEST(RecordLinesTest, CappedInputEndsAnEndlessStream) {
  const NextInputByte blankLines = [] { return '\n'; };
  bool cut = false;
  std::string name, key;
  EXPECT_TRUE(ReadRecordLines(CappedInput(blankLines, kRecordInputLimit, cut), name, key));
  EXPECT_TRUE(cut);
  EXPECT_EQ(key, "");

  const std::string input = "Ann\n" + kKey + "\n";
  std::size_t at = 0;
  const NextInputByte record = [&] {
    return at < input.size() ? static_cast<unsigned char>(input[at++]) : -1;
  };
  EXPECT_TRUE(ReadRecordLines(CappedInput(record, input.size(), cut), name, key));
  EXPECT_FALSE(cut);
  EXPECT_EQ(key, kKey);
}

}  // namespace
}  // namespace vsx
