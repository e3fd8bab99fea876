/*
 * Exercises the header of an encrypted file in memory: the writer appends to a string, and the
 * reader pulls bytes one at a time through a callback. ByteSource plays that callback and counts
 * its calls, so the tests pin down how far a read goes as well as what it returns. A good read
 * must stop right before the body, and a truncated one at the first report of the end. Sample
 * supplies a complete header that many of the tests alter in one or two fields.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "crypt/format/encrypted_header.h"
#include "keys/bits/shift_byte.h"

namespace vsx {
namespace {

// The same byte marks the start of an encrypted file and closes each field after it.
constexpr char kEsc = 27;

// A byte source over `bytes` that records how far it was read and whether
// anything asked for a byte after it had reported the end.
struct ByteSource {
  std::string bytes;
  std::size_t calls = 0;
  bool readPastEnd = false;
  // Gives 0 to 255, or -1 at the end; without the cast, byte 0xFF could come out as -1 too. With
  // three bytes, calls 1 to 3 deliver them and call 4 reports the end, which is allowed. Call 5
  // finds calls at 4, above 3, and sets readPastEnd.
  int operator()() {
    if (calls > bytes.size()) readPastEnd = true;
    const std::size_t at = calls++;
    return at < bytes.size() ? static_cast<std::uint8_t>(bytes[at]) : -1;
  }
};

// The source is captured by reference so that the count ends up in the caller's object, where the
// tests read it.
HeaderResult Read(ByteSource& source, EncryptedHeader& header) {
  return ReadEncryptedHeader([&source] { return source(); }, header);
}

// Repeats the pattern over all 64 cells, so "10" gives 1, 0, 1, 0 and so on. The pattern must not
// be empty, since its length is the divisor.
KeyBits Key(std::string_view digits) {
  KeyBits key{};
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = digits[i % digits.size()] == '1';
  return key;
}

// A cell becomes one raw byte of value 0 or 1, not the character '0' or '1'; this is how the
// header stores keys.
std::string Cells(const KeyBits& key) {
  return std::string(key.begin(), key.end());
}

EncryptedHeader Sample() {
  // leadingCount keeps its default here, and the layout test's stored "abc" depends on that
  // default covering all three bytes.
  EncryptedHeader header;
  header.recipientName = "Ann";
  header.senderName = "Bob";
  header.senderKey = Key("10");
  header.recipientKey = Key("0011");
  header.leadingBytes = {'a', 'b', 'c'};
  header.sourceExtension = ".txt";
  return header;
}

TEST(EncryptedHeaderTest, LayoutByteForByte) {
  std::string out;
  WriteEncryptedHeader(out, Sample());
  // 'A' 'n' 'n' and 'B' 'o' 'b' shifted by 128.
  const std::string expected = std::string{kEsc} + "\xC1\xEE\xEE" + kEsc + "\xC2\xEF\xE2" + kEsc +
                               Cells(Key("10")) + kEsc + Cells(Key("0011")) + kEsc + "abc" + kEsc +
                               ".txt" + kEsc;
  EXPECT_EQ(out, expected);
  // 148 bytes in all: the two names, the extension and 138 that do not vary. The separate length
  // function must agree with what the writer really produced.
  EXPECT_EQ(out.size(), 3u + 3u + 4u + 138u);
  EXPECT_EQ(EncryptedHeaderLength(Sample()), out.size());
}

TEST(EncryptedHeaderTest, EmptyFieldsLeaveTheirSeparatorsSideBySide) {
  EncryptedHeader header = Sample();
  header.senderName.clear();
  header.sourceExtension.clear();
  std::string out;
  WriteEncryptedHeader(out, header);
  ASSERT_EQ(out.size(), 3u + 138u);
  // Offset 0 is the marker and 1 to 3 hold Ann, so offset 4 closes the recipient and offset 5
  // closes the empty sender.
  EXPECT_EQ(out.substr(4, 2), std::string(2, kEsc));            // behind the recipient name
  EXPECT_EQ(out.substr(out.size() - 2), std::string(2, kEsc));  // no extension
}

// A source shorter than three bytes stores 0 for what it lacks.
TEST(EncryptedHeaderTest, ShortSourcesFillTheLeadingBytesWithZero) {
  struct Case {
    std::size_t count;
    std::string stored;
  };
  for (const Case& c :
       {Case{3, "abc"}, Case{2, std::string("ab\0", 3)}, Case{0, std::string(3, '\0')}}) {
    EncryptedHeader header = Sample();
    // The array still holds a, b and c; only the count changes. With a count of 2 the stored c
    // must become 0, which shows that the writer goes by the count.
    header.leadingCount = c.count;
    std::string out;
    WriteEncryptedHeader(out, header);
    // The last nine bytes are three leading bytes, a separator, the four of .txt and the final
    // separator; the first four of them are compared.
    EXPECT_EQ(out.substr(out.size() - 9, 4), c.stored + kEsc) << "count " << c.count;
  }
}

TEST(EncryptedHeaderTest, ReadsBackWhatWasWrittenAndStopsAtTheBody) {
  EncryptedHeader written = Sample();
  written.recipientName = std::string(255, 'R');
  written.senderName = std::string("\x1b\x80\x81\xff\x01 ~", 7);  // bytes around the shift
  written.sourceExtension = ".docx-with-a-long-extension";
  // Separator bytes inside the leading bytes force the reader to take exactly three by count
  // instead of searching for the next separator.
  written.leadingBytes = {kEsc, kEsc, 0};
  ByteSource source;
  WriteEncryptedHeader(source.bytes, written);
  const std::size_t headerLength = source.bytes.size();
  source.bytes += "BODY";

  EncryptedHeader read;
  ASSERT_EQ(Read(source, read), HeaderResult::kOk);
  // Equal counts mean that the B of BODY has not been consumed, so the caller can go on reading
  // the body from the same source.
  EXPECT_EQ(source.calls, headerLength);
  EXPECT_EQ(read.recipientName, written.recipientName);
  EXPECT_EQ(read.senderName, written.senderName);
  EXPECT_EQ(read.senderKey, written.senderKey);
  EXPECT_EQ(read.recipientKey, written.recipientKey);
  EXPECT_EQ(read.leadingBytes, written.leadingBytes);
  EXPECT_EQ(read.leadingCount, 3u);
  EXPECT_EQ(read.sourceExtension, written.sourceExtension);
}

TEST(EncryptedHeaderTest, WritableNamesAndExtensions) {
  EXPECT_TRUE(NameFieldWritable(""));
  EXPECT_TRUE(NameFieldWritable(std::string(255, 'x')));
  // The neighbours 0x9a and 0x9c of the one refused byte pass, and so does the separator's own
  // value, because the shift turns 27 into 155.
  EXPECT_TRUE(NameFieldWritable("\x1b\x80\x9a\x9c\xff"));
  EXPECT_FALSE(NameFieldWritable("Jos\x9b"));  // 155 shifts onto the separator
  EXPECT_FALSE(NameFieldWritable(std::string(256, 'x')));
  // Extensions are stored without the shift, so here 0x9b is fine and the plain separator is the
  // byte refused.
  EXPECT_TRUE(ExtensionFieldWritable(".\x9b"));
  EXPECT_FALSE(ExtensionFieldWritable(".a\x1b"));
  EXPECT_FALSE(ExtensionFieldWritable(std::string(256, 'x')));
}

TEST(EncryptedHeaderTest, EveryProperPrefixOfAHeaderIsTruncated) {
  std::string whole;
  WriteEncryptedHeader(whole, Sample());
  // Starts at 1 because an empty input counts as not encrypted rather than truncated.
  for (std::size_t length = 1; length < whole.size(); ++length) {
    ByteSource source{whole.substr(0, length)};
    EncryptedHeader header;
    EXPECT_EQ(Read(source, header), HeaderResult::kTruncated) << "length " << length;
    // One call for each byte present and one more that learns of the end.
    EXPECT_EQ(source.calls, length + 1) << "length " << length;
    EXPECT_FALSE(source.readPastEnd) << "length " << length;
  }
}

TEST(EncryptedHeaderTest, MalformedInput) {
  const std::string keys = Cells(Key("1")) + kEsc + Cells(Key("0")) + kEsc;
  struct Case {
    const char* intent;
    std::string bytes;
    HeaderResult result;
    std::size_t reads;  // calls of next(), the failing one included
  };
  // The read counts follow from the layout. An overlong recipient takes the marker and 256 bytes,
  // 257 in all; an overlong sender has one more separator before it, 258. For the extension it is
  // 3 + 130 + 4 + 256 = 393, where the 4 are the leading bytes and the separator behind them.
  // Unclosed key blocks take 3 + 500 and the end report, 504.
  const std::vector<Case> cases = {
      {"empty input", "", HeaderResult::kNotEncrypted, 1},
      {"plain file: only the first byte is read", "Dear Ann", HeaderResult::kNotEncrypted, 1},
      {"recipient name of 255 bytes and no separator: ends at the 256th",
       kEsc + std::string(300, 'a'), HeaderResult::kNameTooLong, 257},
      {"sender name over 255 bytes", std::string{kEsc} + kEsc + std::string(256, 'b'),
       HeaderResult::kNameTooLong, 258},
      {"extension over 255 bytes",
       std::string{kEsc} + kEsc + kEsc + keys + "xyz?" + std::string(300, 'e'),
       HeaderResult::kExtensionTooLong, 3 + keys.size() + 4 + 256},
      {"key blocks that never close", std::string{kEsc} + kEsc + kEsc + std::string(500, '\1'),
       HeaderResult::kTruncated, 504},
  };
  for (const Case& c : cases) {
    ByteSource source{c.bytes};
    EncryptedHeader header;
    EXPECT_EQ(Read(source, header), c.result) << c.intent;
    EXPECT_EQ(source.calls, c.reads) << c.intent;
    EXPECT_FALSE(source.readPastEnd) << c.intent;
  }
  // Separator behind the leading bytes is taken by position.
  ByteSource anySeparator{std::string{kEsc} + kEsc + kEsc + keys + "xyzQ.e" + kEsc};
  EncryptedHeader header;
  EXPECT_EQ(Read(anySeparator, header), HeaderResult::kOk);
  EXPECT_EQ(header.sourceExtension, ".e");
}

// The key blocks end at their separator: short ones leave cells 0, long
// ones store only 64 cells.
TEST(EncryptedHeaderTest, KeyBlocksOfOtherLengths) {
  const std::string shortKey(10, '\1');
  // This block has 64 + 40 = 104 cells; the 40 beyond the key must be read and dropped, or the
  // fields after it would shift.
  const std::string longKey = Cells(Key("01")) + std::string(40, '\1');
  ByteSource source{std::string{kEsc} + kEsc + kEsc + shortKey + kEsc + longKey + kEsc + "abc" +
                    kEsc + kEsc + "body"};
  EncryptedHeader header;
  ASSERT_EQ(Read(source, header), HeaderResult::kOk);
  KeyBits expectedSender{};
  std::fill_n(expectedSender.begin(), 10, 1);
  EXPECT_EQ(header.senderKey, expectedSender);
  EXPECT_EQ(header.recipientKey, Key("01"));
  // The 4 is the length of "body", which must stay unread.
  EXPECT_EQ(source.calls, source.bytes.size() - 4);
}

// What the main screen's statistics box reads: the marker and two names.
TEST(HeaderNamesTest, ReadsOnlyTheFirstFields) {
  struct Case {
    const char* intent;
    std::string bytes;
    bool encrypted;
    std::string to, from;
    std::size_t reads;
  };
  std::string sample;
  WriteEncryptedHeader(sample, Sample());
  // Here a cut header is no error: the names read so far are returned, even the partial B. The
  // written header takes 1 + 3 + 1 + 3 + 1 = 9 reads and stops before the keys. In the overlong
  // case, 255 bytes are kept, each a shifted by 128 from 0x61 to 0xE1, and the read ends at the
  // 256th.
  const std::vector<Case> cases = {
      {"written header", sample, true, "Ann", "Bob", 9},
      {"plain file", "abc", false, "", "", 1},
      {"marker alone", std::string{kEsc}, true, "", "", 2},
      {"end inside the sender name", std::string{kEsc} + "\xC1" + kEsc + "\xC2", true, "A", "B", 5},
      {"overlong recipient: the sender is not read", kEsc + std::string(400, 'a'), true,
       std::string(255, '\xE1'), "", 257},
  };
  for (const Case& c : cases) {
    ByteSource source{c.bytes};
    const HeaderNames names = ReadHeaderNames([&source] { return source(); });
    EXPECT_EQ(names.encrypted, c.encrypted) << c.intent;
    EXPECT_EQ(names.to, c.to) << c.intent;
    EXPECT_EQ(names.from, c.from) << c.intent;
    EXPECT_EQ(source.calls, c.reads) << c.intent;
    EXPECT_FALSE(source.readPastEnd) << c.intent;
  }
}

}  // namespace
}  // namespace vsx
