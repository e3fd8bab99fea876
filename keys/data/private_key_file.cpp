/*
 * Turns the private key cells into the bytes of their file and back. Writing gives the header, CR
 * LF and one shifted byte per cell; both readers feed the same parser.
 */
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

PrivateKeyCells ReadPrivateKeyFile(const ResolvedPath& file) {
  InputFile in = InputFile::Open(file);
  return ParsePrivateKey([&in] { return in.ReadByte(); });
}

// The file returned is written but not committed: the caller must still call Commit, as
// WritePrivateKeyFile does.
OutputFile CreatePrivateKeyFile(const ResolvedPath& file, const PrivateKeyCells& cells) {
  OutputFile out = OutputFile::Create(file, kPrivateKeyMode);
  out.Write(PrivateKeyFileBytes(cells));
  return out;
}

void WritePrivateKeyFile(const PrivateKeyCells& cells) {
  CreatePrivateKeyFile(Resolve(kPrivateKeyPath), cells).Commit(NameRule::kReplace);
}

}  // namespace vsx
