/*
 * Reads the personal data file from bytes or from disk through the same parsers, and writes it
 * piece by piece. A writer starts the file with the name line, appends the digits, and then has to
 * put the finished file in place itself.
 */
#include "keys/data/personal_data_file.h"

#include "dos/input_file.h"

namespace vsx {

std::array<std::string, 3> ParsePersonalDataLinesBytes(std::span<const std::uint8_t> bytes) {
  return ParsePersonalDataLines(BytesReader{bytes});
}

SenderData ParseSenderDataBytes(std::span<const std::uint8_t> bytes) {
  return ParseSenderData(BytesReader{bytes});
}

std::array<std::string, 3> ReadPersonalDataLines(const ResolvedPath& file) {
  InputFile in = InputFile::Open(file);
  return ParsePersonalDataLines([&in] { return in.ReadByte(); });
}

SenderData ReadSenderData(const ResolvedPath& file) {
  InputFile in = InputFile::Open(file);
  return ParseSenderData([&in] { return in.ReadByte(); });
}

OutputFile StartPersonalDataFile(const ResolvedPath& file, std::string_view userName) {
  OutputFile out = OutputFile::CreateReplacement(file, 0644);
  out.Write(userName);
  out.Write("\r\n");
  return out;
}

void WritePublicKeyDigit(OutputFile& file, std::size_t index, std::uint8_t bit) {
  file.WriteByte(KeyDigit(bit));
  // The index only decides where a line ends; digits land in the order of the calls, so callers
  // must go from 0 to 63.
  if (index == 31 || index == 63) file.Write("\r\n");
}

void WritePersonalDataFile(std::string_view userName, const KeyBits& publicKey) {
  OutputFile file = StartPersonalDataFile(Resolve(kPersonalDataPath), userName);
  for (std::size_t i = 0; i < publicKey.size(); ++i) WritePublicKeyDigit(file, i, publicKey[i]);
  file.Commit(NameRule::kReplace);
}

}  // namespace vsx
