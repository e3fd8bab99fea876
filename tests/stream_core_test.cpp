// Encrypting and decrypting through streams: a pipe hands bytes over in
// pieces of any size, and the .VSX must not depend on them; the header's
// leading bytes are the stream's first, however few arrive at once.
#include "crypt/core/stream_core.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace vsx {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A stream over `bytes` that hands over at most `piece` bytes a read.
ReadSome Trickle(const Bytes& bytes, std::size_t piece) {
  auto at = std::make_shared<std::size_t>(0);
  return [&bytes, piece, at](std::span<std::uint8_t> out) {
    const std::size_t count = std::min({piece, out.size(), bytes.size() - *at});
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(*at), count, out.begin());
    *at += count;
    return count;
  };
}

WriteAll Into(Bytes& sink) {
  return [&sink](std::span<const std::uint8_t> b) { sink.insert(sink.end(), b.begin(), b.end()); };
}

EncryptedHeader SomeHeader() {
  EncryptedHeader header;
  header.recipientName = "Ann";
  header.senderName = "Bob";
  header.recipientKey[0] = 1;
  header.recipientKey[40] = 1;
  header.senderKey[7] = 1;
  header.sourceExtension = ".txt";
  return header;
}

Bytes RandomBytes(std::size_t size) {
  std::mt19937 random(static_cast<unsigned>(size));
  Bytes bytes(size);
  for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

TEST(StreamCoreTest, SameBytesWhateverPiecesTheStreamComesInAndBackAgain) {
  // Empty, shorter than the leading bytes, exactly them, and more than a
  // body block.
  for (const std::size_t size :
       {std::size_t{0}, std::size_t{2}, std::size_t{3}, kBodyBlockSize + 12345}) {
    const Bytes source = RandomBytes(size);
    Bytes whole;
    StreamReader all(Trickle(source, source.size() + 1));
    EXPECT_EQ(EncryptStream(all, SomeHeader(), Into(whole)), static_cast<std::int64_t>(size));

    for (const std::size_t piece :
         {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{65536}}) {
      SCOPED_TRACE("size " + std::to_string(size) + ", pieces of " + std::to_string(piece));
      Bytes encrypted;
      StreamReader in(Trickle(source, piece));
      EncryptStream(in, SomeHeader(), Into(encrypted));
      EXPECT_EQ(encrypted, whole);

      StreamReader back(Trickle(encrypted, piece));
      const Refusable<EncryptedHeader, HeaderRefusal> header = ReadStreamHeader(back);
      ASSERT_TRUE(header);
      EXPECT_EQ(header->recipientName, "Ann");
      EXPECT_EQ(header->sourceExtension, ".txt");
      for (std::size_t i = 0; i < std::min<std::size_t>(size, kLeadingByteCount); ++i) {
        EXPECT_EQ(header->leadingBytes[i], source[i]) << "leading byte " << i;
      }
      Bytes restored;
      EXPECT_EQ(DecryptStream(back, *header, Into(restored)), static_cast<std::int64_t>(size));
      EXPECT_EQ(restored, source);
    }
  }
}

// As many leading bytes as the body holds are compared, however few a
// read hands over: a body that decodes to others is refused before a byte
// goes out, and another writer's padding past a short source is not looked at.
TEST(StreamCoreTest, BodyIsHeldToTheLeadingBytesItHolds) {
  struct Case {
    Bytes source;
    std::size_t flipAt;  // a body byte changed; past the body: none
    std::size_t padAt;   // a leading byte set to 'Z'; past the header's three: none
    bool agrees;
  };
  const Case cases[] = {
      {{'a', 'b'}, 9, 2, true},
      {{'a'}, 9, 1, true},
      {{'a', 'b', 'c', 'd'}, 0, 9, false},
      {{'a', 'b', 'c', 'd'}, 2, 9, false},
      {{'a', 'b', 'c', 'd'}, 3, 9, true},  // past the three: the format cannot tell
      {{'a', 'b'}, 9, 1, false},
  };
  for (const Case& c : cases) {
    Bytes encrypted;
    StreamReader in(Trickle(c.source, c.source.size() + 1));
    EncryptStream(in, SomeHeader(), Into(encrypted));
    const std::size_t body = encrypted.size() - c.source.size();
    // The leading bytes stand before a separator, ".txt" and a separator.
    if (c.padAt < kLeadingByteCount) encrypted[body - 6 - kLeadingByteCount + c.padAt] = 'Z';
    if (c.flipAt < c.source.size()) encrypted[body + c.flipAt] ^= 1;
    SCOPED_TRACE("flip " + std::to_string(c.flipAt) + ", pad " + std::to_string(c.padAt));
    StreamReader back(Trickle(encrypted, 1));
    const Refusable<EncryptedHeader, HeaderRefusal> header = ReadStreamHeader(back);
    ASSERT_TRUE(header);
    Bytes restored;
    const std::optional<std::int64_t> done = DecryptStream(back, *header, Into(restored));
    EXPECT_EQ(done.has_value(), c.agrees);
    if (c.agrees) {
      EXPECT_EQ(restored.size(), c.source.size());
    } else {
      EXPECT_TRUE(restored.empty());
    }
  }
}

// Each stream that is no .VSX to restore is refused for its own reason.
TEST(StreamCoreTest, StreamThatIsNoEncryptedFileIsRefusedForItsReason) {
  const auto encrypted = [](const std::string& extension) {
    Bytes bytes;
    EncryptedHeader header = SomeHeader();
    header.sourceExtension = extension;
    StreamReader empty(Trickle(bytes, 1));
    EncryptStream(empty, header, Into(bytes));
    return bytes;
  };
  const Bytes forged = encrypted("/../x");  // names another folder
  Bytes longName = {27};
  longName.insert(longName.end(), 256, 'a');
  struct Case {
    const char* intent;
    Bytes bytes;
    HeaderFault fault;
    std::string extension;
  };
  const Case cases[] = {
      {"plain text", {'h', 'e', 'l', 'l', 'o'}, HeaderFault::kNotEncrypted, ""},
      {"cut inside its header", Bytes(forged.begin(), forged.begin() + 20), HeaderFault::kTruncated,
       ""},
      {"a user name of 256 bytes", longName, HeaderFault::kNameTooLong, ""},
      {"a separator in the extension", forged, HeaderFault::kUnplainExtension, "/../x"},
      {"a NUL in the extension", encrypted(std::string(".a\0b", 4)), HeaderFault::kUnplainExtension,
       std::string(".a\0b", 4)},
      {"a control byte in the extension", encrypted(".b\a"), HeaderFault::kUnplainExtension,
       ".b\a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.intent);
    StreamReader in(Trickle(c.bytes, 3));
    const Refusable<EncryptedHeader, HeaderRefusal> read = ReadStreamHeader(in);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.Why().fault, c.fault);
    EXPECT_EQ(read.Why().extension, c.extension);
  }
}

// A stream whose key block never ends (zeros for ever) is no .VSX once
// past the longest header, and is read no further; a key block of the
// longest length still reads.
TEST(StreamCoreTest, HeaderFieldsOfAStreamHaveALimit) {
  std::size_t asked = 0;
  const ReadSome endless = [&asked](std::span<std::uint8_t> out) {
    static constexpr std::uint8_t kStart[] = {27, 'A', 27, 'B', 27};
    for (std::uint8_t& b : out) {
      b = asked < sizeof kStart ? kStart[asked] : 0;
      ++asked;
    }
    return out.size();
  };
  StreamReader in(endless);
  const Refusable<EncryptedHeader, HeaderRefusal> endlessRead = ReadStreamHeader(in);
  ASSERT_FALSE(endlessRead);
  EXPECT_EQ(endlessRead.Why().fault, HeaderFault::kOverLong);
  EXPECT_LT(asked, kLongestStreamHeader + 1024 * 1024);  // a buffer or so past it, not for ever

  Bytes longest = {27, 'A', 27, 'B', 27};
  longest.insert(longest.end(), kLongestStreamKeyBlock, '1');
  longest.push_back(27);
  longest.insert(longest.end(), kLongestStreamKeyBlock, '0');
  const Bytes rest = {27, 'x', 'y', 'z', 27, '.', 't', 'x', 't', 27};  // leading bytes, extension
  longest.insert(longest.end(), rest.begin(), rest.end());
  StreamReader whole(Trickle(longest, 7));
  const Refusable<EncryptedHeader, HeaderRefusal> header = ReadStreamHeader(whole);
  EXPECT_EQ(header->sourceExtension, ".txt");
}

// The longest header a stream is read for is 8,967 bytes: the marker, two
// names of 255 bytes, two key blocks of 4,096 cells, the three leading
// bytes and an extension of 255, each field closed by its separator. One of
// exactly that length reads, and the stream is then at the body's first
// byte; one byte more (a 4,097th cell) is too long, however it goes on.
TEST(StreamCoreTest, AHeaderOfTheLongestLengthReadsAndOneByteMoreDoesNot) {
  const auto header = [](std::size_t recipientCells) {
    Bytes bytes = {27};
    bytes.insert(bytes.end(), 255, 'A');
    bytes.push_back(27);
    bytes.insert(bytes.end(), 255, 'B');
    bytes.push_back(27);
    bytes.insert(bytes.end(), 4096, 1);
    bytes.push_back(27);
    bytes.insert(bytes.end(), recipientCells, 0);
    bytes.insert(bytes.end(), {27, 'x', 'y', 'z', 27, '.'});
    bytes.insert(bytes.end(), 254, 't');
    bytes.insert(bytes.end(), {27, 'x', 'y', 'z', '!'});  // the body
    return bytes;
  };
  const Bytes longest = header(4096);
  ASSERT_EQ(longest.size() - 4, 8967u);
  StreamReader in(Trickle(longest, 4096));
  const Refusable<EncryptedHeader, HeaderRefusal> read = ReadStreamHeader(in);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->recipientName, std::string(255, static_cast<char>(ShiftByte('A'))));
  EXPECT_EQ(read->sourceExtension.size(), 255u);
  EXPECT_EQ(in.ReadByte(), 'x');

  const Bytes oneMore = header(4097);
  StreamReader past(Trickle(oneMore, 4096));
  const Refusable<EncryptedHeader, HeaderRefusal> pastRead = ReadStreamHeader(past);
  ASSERT_FALSE(pastRead);
  EXPECT_EQ(pastRead.Why().fault, HeaderFault::kOverLong);
}

}  // namespace
}  // namespace vsx
