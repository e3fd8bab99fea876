// Reads arbitrary bytes as a private key file. Beyond not crashing: undoing
// the derivation gives only bits, writing the cells read and reading them
// again gives the same cells, and a key made from the input survives the
// whole road through the file's bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "keys/data/key_derivation.h"
#include "keys/data/private_key_file.h"

namespace {

std::span<const std::uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const vsx::PrivateKeyCells cells = vsx::ParsePrivateKeyBytes({data, size});
  for (const std::uint8_t bit : vsx::UndoKeyDerivation(cells)) {
    if (bit > 1) std::abort();
  }
  const std::string written = vsx::PrivateKeyFileBytes(cells);
  if (written.size() != vsx::kPrivateKeyFileSize) std::abort();
  // A cell of 128 is stored as 0 and comes back as 128 only because the
  // shift is its own inverse; every byte value must survive.
  if (vsx::ParsePrivateKeyBytes(Bytes(written)) != cells) std::abort();

  vsx::KeyBits key{};
  for (std::size_t i = 0; i < key.size() && i / 8 < size; ++i)
    key[i] = (data[i / 8] >> (i % 8)) & 1;
  const std::string file = vsx::PrivateKeyFileBytes(vsx::DerivePrivateKey(key));
  if (vsx::UndoKeyDerivation(vsx::ParsePrivateKeyBytes(Bytes(file))) != key) std::abort();
  return 0;
}
