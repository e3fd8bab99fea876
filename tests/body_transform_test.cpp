/*
 * Pins down the arithmetic of the body transform: each plain byte has the key sum and a phase
 * addend added modulo 256, and the addend grows by 13 with each byte and starts again after 16.
 * Expected values are written out or built by a byte-at-a-time run, then compared with single-byte
 * and block calls. A transform carries its phase from call to call, so an encoder and a decoder
 * stay in step by passing the same number of bytes.
 */
#include "crypt/format/body_transform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <span>
#include <vector>

namespace vsx {
namespace {

KeyBits KeyWithCells(std::initializer_list<int> cellsHoldingOne) {
  KeyBits key{};
  // Cells are numbered from 1 and the array from 0, so {1, 3, 64} sets indexes 0, 2 and 63; a cell
  // 0 would index far outside the array.
  for (const int cell : cellsHoldingOne) key[static_cast<std::size_t>(cell - 1)] = 1;
  return key;
}

KeyBits AllOnes() {
  KeyBits key;
  key.fill(1);
  return key;
}

TEST(KeySumTest, SumsTheNumbersOfTheCellsHoldingOne) {
  EXPECT_EQ(KeySum(KeyBits{}), 0);
  EXPECT_EQ(KeySum(AllOnes()), 32);  // 2080 mod 256
  EXPECT_EQ(KeySum(KeyWithCells({1, 3, 64})), 68);
  EXPECT_EQ(KeySum(KeyWithCells({60, 61, 62, 63, 64})), (60 + 61 + 62 + 63 + 64) % 256);
}

// With key sum 0 each body byte is the plain byte plus the phase addend,
// 13, 26, ..., 208 and again: literal here, so that a changed step or cycle
// (which would make every .VSX written before unreadable) fails even though
// encoding and decoding change together.
TEST(BodyTransformTest, ZeroKeyAddsOnlyThePhaseAddend) {
  constexpr std::uint8_t kAddends[] = {13,  26,  39,  52,  65,  78,  91,  104,
                                       117, 130, 143, 156, 169, 182, 195, 208};
  BodyTransform transform(KeyBits{});
  EXPECT_EQ(transform.Phase(), 0);
  for (std::size_t i = 1; i <= 3 * 16 + 1; ++i) {
    const std::uint8_t addend = kAddends[(i - 1) % 16];
    // The fifth byte wraps: 200 + 65 is 265, stored as 9.
    EXPECT_EQ(transform.Encode(200), static_cast<std::uint8_t>(200 + addend)) << "byte " << i;
    // Phase() after a call gives the addend just used, so the phase moves on before the byte is
    // made: 0 at first, 13 after one byte.
    EXPECT_EQ(transform.Phase(), addend) << "byte " << i;
  }
}

TEST(BodyTransformTest, KeySumIsAddedToEveryByte) {
  BodyTransform zero(KeyBits{});
  BodyTransform ones(AllOnes());
  EXPECT_EQ(ones.KeySumValue(), 32);
  for (int i = 0; i < 40; ++i) {
    EXPECT_EQ(ones.Encode(7), static_cast<std::uint8_t>(zero.Encode(7) + 32)) << "byte " << i;
  }
}

TEST(BodyTransformTest, DecodeUndoesEncodeForEveryByteAtEveryPhase) {
  for (const KeyBits& key : {KeyBits{}, AllOnes(), KeyWithCells({2, 5, 17, 33, 64})}) {
    for (std::size_t phase = 0; phase < kPhaseCycle; ++phase) {
      for (int value = 0; value < 256; ++value) {
        BodyTransform encoder(key);
        BodyTransform decoder(key);
        // Decoding the throwaway bytes too brings the decoder to the same phase as the encoder.
        for (std::size_t i = 0; i < phase; ++i) decoder.Decode(encoder.Encode(0));
        const auto plain = static_cast<std::uint8_t>(value);
        ASSERT_EQ(decoder.Decode(encoder.Encode(plain)), plain)
            << "key sum " << int{KeySum(key)} << " phase " << phase << " byte " << value;
      }
    }
  }
}

TEST(BodyTransformTest, EqualPlainBytesMatchOnlyAWholeCycleApart) {
  BodyTransform transform(KeyWithCells({4, 9}));
  std::vector<std::uint8_t> body;
  for (std::size_t i = 0; i < 2 * kPhaseCycle; ++i) body.push_back(transform.Encode('x'));
  for (std::size_t distance = 1; distance <= kPhaseCycle; ++distance) {
    for (std::size_t i = 0; i + distance < body.size(); ++i) {
      if (distance == kPhaseCycle) {
        EXPECT_EQ(body[i], body[i + distance]) << "bytes " << i << " and " << i + distance;
      } else {
        // Within a cycle the addends all differ, so equal plain bytes come out different: 'x'
        // (120) with key sum 13 gives 146 first, then 159.
        EXPECT_NE(body[i], body[i + distance]) << "bytes " << i << " and " << i + distance;
      }
    }
  }
}

// The block forms must give the bytes and the phase of the byte loop,
// whatever the split: inside a pad, across pads and at odd phases.
TEST(BodyTransformTest, BlocksMatchTheByteLoopForAnySplit) {
  const KeyBits key = KeyWithCells({1, 2, 3, 40, 41});
  std::mt19937 random(4);
  std::vector<std::uint8_t> plain(70'003);
  for (auto& b : plain) b = static_cast<std::uint8_t>(random());

  BodyTransform byByte(key);
  std::vector<std::uint8_t> expected;
  for (const std::uint8_t b : plain) expected.push_back(byByte.Encode(b));

  const std::vector<std::size_t> splits = {0, 1, 3, 255, 256, 257, 15, 4096, 17, 65536};
  BodyTransform encoder(key);
  BodyTransform decoder(key);
  std::vector<std::uint8_t> work = plain;
  std::size_t at = 0;
  for (std::size_t k = 0; at < work.size(); ++k) {
    // The first nine lengths add up to 4900, so the tenth is cut from 65536 to the 65103 bytes
    // left. The opening length of 0 checks that an empty block leaves the phase alone.
    const std::size_t length = std::min(splits[k % splits.size()], work.size() - at);
    std::span<std::uint8_t> block(work.data() + at, length);
    encoder.EncodeBlock(block);
    ASSERT_TRUE(std::equal(block.begin(), block.end(), expected.begin() + at)) << "at " << at;
    decoder.DecodeBlock(block);
    ASSERT_TRUE(std::equal(block.begin(), block.end(), plain.begin() + at)) << "at " << at;
    at += length;
    ASSERT_EQ(encoder.Phase(), decoder.Phase());
  }
  // 70003 bytes are 4375 cycles and 3 bytes, so both phases end at 39.
  EXPECT_EQ(encoder.Phase(), byByte.Phase());
  EXPECT_EQ(encoder.Encode(9), byByte.Encode(9));
}

}  // namespace
}  // namespace vsx
