#include "keys/data/personal_data_file.h"

#include "dos/input_file.h"

namespace vsx {

std::array<std::string, 3> ParsePersonalDataLinesBytes(std::span<const std::uint8_t> bytes) {
  return ParsePersonalDataLines(BytesReader{bytes});
}

SenderData ParseSenderDataBytes(std::span<const std::uint8_t> bytes) {
  return ParseSenderData(BytesReader{bytes});
}

std::array<std::string, 3> ReadPersonalDataLines() {
  InputFile file = InputFile::Open(kPersonalDataPath);
  return ParsePersonalDataLines([&file] { return file.ReadByte(); });
}

SenderData ReadSenderData() {
  InputFile file = InputFile::Open(kPersonalDataPath);
  return ParseSenderData([&file] { return file.ReadByte(); });
}

OutputFile StartPersonalDataFile(std::string_view userName) {
  OutputFile file = OutputFile::CreateReplacement(kPersonalDataPath, 0644, Links::kReplace);
  file.Write(userName);
  file.Write("\r\n");
  return file;
}

void WritePublicKeyDigit(OutputFile& file, std::size_t index, std::uint8_t bit) {
  file.WriteByte(KeyDigit(bit));
  if (index == 31 || index == 63) file.Write("\r\n");
}

void WritePersonalDataFile(std::string_view userName, const KeyBits& publicKey) {
  OutputFile file = StartPersonalDataFile(userName);
  for (std::size_t i = 0; i < publicKey.size(); ++i) WritePublicKeyDigit(file, i, publicKey[i]);
  file.Commit(NameRule::kReplace);
}

}  // namespace vsx
