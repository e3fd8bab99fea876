// Reads arbitrary bytes as a personal data file both ways the program does.
// Beyond not crashing: lines stay within their bound, the key has only bits,
// both readings agree on the name, and where lines 2 and 3 are 32 digits
// each, the encrypt reading's key is exactly those digits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "keys/data/personal_data_file.h"

namespace {

bool IsDigitLine(const std::string& line) {
  if (line.size() != 32) return false;
  for (const char c : line) {
    if (c != '0' && c != '1') return false;
  }
  return true;
}

}  // namespace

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
  if (IsDigitLine(lines[1]) && IsDigitLine(lines[2])) {
    const std::string digits = lines[1] + lines[2];
    for (std::size_t i = 0; i < 64; ++i) {
      if (sender.publicKey[i] != digits[i] - '0') std::abort();
    }
  }
  return 0;
}
