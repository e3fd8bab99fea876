// Reads arbitrary bytes as a personal data file both ways the program does.
// Beyond not crashing: lines stay within their bound, the key has only bits,
// both readings agree on the name, and where lines 2 and 3 are 32 digits
// each, the encrypt reading's key is exactly those digits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "keys/bits/key_bits.h"
#include "keys/data/personal_data_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::array<std::string, 3> lines = vsx::ParsePersonalDataLinesBytes({data, size});
  const vsx::SenderData sender = vsx::ParseSenderDataBytes({data, size});
  for (const std::string& line : lines) {
    if (line.size() > vsx::kPersonalDataLineLimit) std::abort();
  }
  if (sender.userName != lines[0]) std::abort();
  for (const std::uint8_t bit : sender.publicKey) {
    if (bit > 1) std::abort();
  }
  if (lines[1].size() == 32) {
    const std::optional<vsx::KeyBits> written = vsx::KeyFromDigits(lines[1] + lines[2]);
    if (written && *written != sender.publicKey) std::abort();
  }
  return 0;
}
