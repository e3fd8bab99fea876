#include "keys/data/private_key_file.h"

#include "dos/input_file.h"

namespace vsx {

std::string PrivateKeyFileBytes(const PrivateKeyCells& cells) {
  std::string bytes(kPrivateKeyHeader);
  bytes += "\r\n";
  for (const std::uint8_t cell : cells) bytes.push_back(static_cast<char>(ShiftByte(cell)));
  return bytes;
}

PrivateKeyCells ParsePrivateKeyBytes(std::span<const std::uint8_t> bytes) {
  return ParsePrivateKey(BytesReader{bytes});
}

PrivateKeyCells ReadPrivateKeyFile() {
  InputFile file = InputFile::Open(kPrivateKeyPath);
  return ParsePrivateKey([&file] { return file.ReadByte(); });
}

OutputFile CreatePrivateKeyFile(const PrivateKeyCells& cells) {
  OutputFile file = OutputFile::Create(kPrivateKeyPath, kPrivateKeyMode);
  file.Write(PrivateKeyFileBytes(cells));
  return file;
}

void WritePrivateKeyFile(const PrivateKeyCells& cells) {
  CreatePrivateKeyFile(cells).Commit(NameRule::kReplace);
}

}  // namespace vsx
