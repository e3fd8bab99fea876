/*
 * Turns public key digits into private key cells and back, the way back undoing the steps in
 * opposite order with the same table.
 */
#include "keys/data/key_derivation.h"

#include <algorithm>
#include <cstddef>

namespace vsx {
namespace {

constexpr std::uint8_t Complement(std::uint8_t cell) {
  return cell == 1 ? 0 : 1;
}

constexpr std::uint8_t AddendOf(std::size_t index) {
  return KeyAddendTable[index % KeyAddendTable.size()];
}

}  // namespace

PrivateKeyCells DerivePrivateKey(const KeyBits& publicKey) {
  PrivateKeyCells cells;
  std::transform(publicKey.begin(), publicKey.end(), cells.begin(), Complement);
  std::reverse(cells.begin(), cells.end());
  for (std::size_t i = 0; i < cells.size(); ++i) {
    // Cell 0 comes from the last public digit: a 0 there becomes 1, and adding 5 gives 6.
    cells[i] = static_cast<std::uint8_t>(cells[i] + AddendOf(i));
  }
  return cells;
}

KeyBits UndoKeyDerivation(const PrivateKeyCells& cells) {
  KeyBits key;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    // A cell below its addend wraps: 3 - 5 gives 254, which Complement turns into 1.
    key[i] = static_cast<std::uint8_t>(cells[i] - AddendOf(i));
  }
  std::reverse(key.begin(), key.end());
  std::transform(key.begin(), key.end(), key.begin(), Complement);
  return key;
}

}  // namespace vsx
