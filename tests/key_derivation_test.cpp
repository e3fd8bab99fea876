// The byte shift and the private key derivation, with the private key
// file's bytes in the loop where a cell's stored form matters.
#include "keys/data/key_derivation.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <string>

#include "keys/bits/shift_byte.h"
#include "keys/data/private_key_file.h"

namespace vsx {
namespace {

KeyBits Filled(std::uint8_t bit) {
  KeyBits key;
  key.fill(bit);
  return key;
}

// What the decrypt command does: the file's bytes read back, then undone.
KeyBits ThroughTheFile(const KeyBits& publicKey) {
  const std::string bytes = PrivateKeyFileBytes(DerivePrivateKey(publicKey));
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  return UndoKeyDerivation(ParsePrivateKeyBytes({data, bytes.size()}));
}

TEST(ShiftByteTest, TwiceGivesBackEveryByteAndOnly155BecomesTheSeparator) {
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    EXPECT_EQ(ShiftByte(ShiftByte(byte)), byte) << b;
    EXPECT_EQ(ShiftByte(byte) == 27, b == 155) << b;
  }
}

// The table's entries, one for each cell in turn: literal here, so that a
// changed entry (which would make every key file written before unreadable)
// fails even though derivation and its undoing change together.
constexpr std::uint8_t kAddends[8] = {5, 0, 9, 2, 7, 0, 3, 6};

TEST(KeyDerivationTest, AllZerosAndAllOnesGiveTheTableEntries) {
  const PrivateKeyCells fromZeros = DerivePrivateKey(Filled(0));
  const PrivateKeyCells fromOnes = DerivePrivateKey(Filled(1));
  for (std::size_t i = 0; i < 64; ++i) {
    EXPECT_EQ(fromZeros[i], kAddends[i % 8] + 1) << "cell " << i + 1;
    EXPECT_EQ(fromOnes[i], kAddends[i % 8]) << "cell " << i + 1;
  }
}

TEST(KeyDerivationTest, CellsAreComplementedInReverseOrder) {
  KeyBits key = Filled(0);
  key[0] = 1;   // public cell 1 becomes private cell 64
  key[10] = 1;  // public cell 11 becomes private cell 54
  const PrivateKeyCells cells = DerivePrivateKey(key);
  for (std::size_t i = 0; i < 64; ++i) {
    const bool fromAOne = i == 63 || i == 53;
    EXPECT_EQ(cells[i], kAddends[i % 8] + (fromAOne ? 0 : 1)) << "cell " << i + 1;
  }
}

TEST(KeyDerivationTest, ACellOfValueZeroIsStoredAs128AndReadsBackAsBitOne) {
  const std::string bytes = PrivateKeyFileBytes(DerivePrivateKey(Filled(1)));
  // All ones: each cell is its entry, stored shifted by 128.
  for (std::size_t i = 0; i < 64; ++i) {
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[44 + i]), 128 + kAddends[i % 8]) << "cell " << i + 1;
  }
  EXPECT_EQ(ThroughTheFile(Filled(1)), Filled(1));
}

TEST(KeyDerivationTest, RoundTripsThroughTheFileForRandomKeys) {
  std::mt19937 generator(20240611);
  for (int round = 0; round < 200; ++round) {
    KeyBits key;
    for (std::uint8_t& bit : key) bit = static_cast<std::uint8_t>(generator() & 1);
    EXPECT_EQ(UndoKeyDerivation(DerivePrivateKey(key)), key) << round;
    EXPECT_EQ(ThroughTheFile(key), key) << round;
  }
  EXPECT_EQ(ThroughTheFile(Filled(0)), Filled(0));
}

TEST(KeyDerivationTest, UndoGivesOnlyBitsForCellsNoDerivationMade) {
  PrivateKeyCells cells;
  for (std::size_t i = 0; i < 64; ++i) cells[i] = static_cast<std::uint8_t>(i * 37 + 200);
  for (const std::uint8_t bit : UndoKeyDerivation(cells)) EXPECT_LE(bit, 1);
}

}  // namespace
}  // namespace vsx
