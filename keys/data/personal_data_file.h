// The personal data file: the user name, then the public key as two lines
// of 32 digits, every line ended with CR LF.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "dos/output_file.h"
#include "dos/resolved_path.h"
#include "keys/bits/key_bits.h"
#include "keys/data/text_lines.h"

namespace vsx {

inline constexpr std::string_view kPersonalDataPath = "c:\\vsx10\\pdata.dat";
// Readers keep this much of a line.
inline constexpr std::size_t kPersonalDataLineLimit = 255;
// The file the program writes is at most a few hundred bytes; readers read
// no further than this, so that a huge file (a sparse one of gigabytes
// without a line end) costs each repaint of the main screen no more than a
// small one. What lies beyond is read as missing.
inline constexpr std::size_t kPersonalDataReadLimit = 64 * 1024;

// The three lines as the main screen shows them; lines the input lacks are
// empty.
template <typename NextByte>
std::array<std::string, 3> ParsePersonalDataLines(NextByte next) {
  LineSource<NextByte> source(next, kPersonalDataReadLimit);
  std::array<std::string, 3> lines;
  for (std::string& line : lines) line = source.ReadLine(kPersonalDataLineLimit);
  return lines;
}

struct SenderData {
  std::string userName;
  KeyBits publicKey{};
};

// The encrypt command's reading: line 1 is the name; the key is the first
// 64 digits 0 and 1 after it in file order, every other byte skipped.
// Cells the input lacks are 0.
template <typename NextByte>
SenderData ParseSenderData(NextByte next) {
  LineSource<NextByte> source(next, kPersonalDataReadLimit);
  SenderData data;
  data.userName = source.ReadLine(kPersonalDataLineLimit);
  std::size_t filled = 0;
  while (filled < data.publicKey.size()) {
    const int b = source.Take();
    if (b < 0) break;
    if (b == '0' || b == '1') data.publicKey[filled++] = static_cast<std::uint8_t>(b - '0');
  }
  return data;
}

std::array<std::string, 3> ParsePersonalDataLinesBytes(std::span<const std::uint8_t> bytes);
SenderData ParseSenderDataBytes(std::span<const std::uint8_t> bytes);

// Reads `file` (kPersonalDataPath, resolved), which the existence test
// found; a failure to read is a run-time error.
std::array<std::string, 3> ReadPersonalDataLines(const ResolvedPath& file);
SenderData ReadSenderData(const ResolvedPath& file);

// The file at `file` (kPersonalDataPath, resolved) is written in two steps,
// so that key digits can go in as they are made: the name line first, then
// each digit in order. Cell `index` (0-based) ends its line after the 32nd
// and the 64th digit.
OutputFile StartPersonalDataFile(const ResolvedPath& file, std::string_view userName);
void WritePublicKeyDigit(OutputFile& file, std::size_t index, std::uint8_t bit);

// The whole file for `userName` and `publicKey`, put in place of the old one.
void WritePersonalDataFile(std::string_view userName, const KeyBits& publicKey);

}  // namespace vsx
