// vsx128 info: what a .VSX header says, read as the decrypt command reads
// it, without touching the file.

#include <cstdint>
#include <optional>
#include <string>

#include "app/cli/exit_codes.h"
#include "app/cli/file_runner.h"
#include "app/cli/json.h"
#include "app/cli/output.h"
#include "app/cli/subcommands.h"
#include "app/cli/texts.h"
#include "crypt/format/encrypted_header.h"
#include "dos/cp437.h"
#include "dos/dos_file.h"
#include "dos/dos_path.h"
#include "keys/data/key_derivation.h"
#include "keys/data/private_key_file.h"

namespace vsx {
namespace {

struct FileInfo {
  EncryptedHeader header;
  std::int64_t bodyLength = 0;
};

// The header of `path`, or the exit code of the refusal after its message.
std::optional<FileInfo> ReadInfo(const std::string& shown, const std::string& path, int& code) {
  InputFile file = InputFile::Open(path);
  FileInfo info;
  std::int64_t headerLength = 0;
  const HeaderResult result = ReadEncryptedHeader(
      [&] {
        ++headerLength;
        return file.ReadByte();
      },
      info.header);
  if (result != HeaderResult::kOk) {
    PrintMessage(shown, result == HeaderResult::kNotEncrypted
                            ? "not a .VSX file: it does not begin like one"
                            : "not a .VSX file: its header is cut short or broken");
    code = kExitNotEncrypted;
    return std::nullopt;
  }
  info.bodyLength = file.Length() - headerLength;
  return info;
}

// "for you", "not for you", or nothing known without a private key.
std::string Verdict(const std::optional<KeyBits>& own, const KeyBits& recipient, bool json) {
  if (!own) return json ? "null" : "for you: unknown (you have no key pair)";
  const bool mine = *own == recipient;
  if (json) return mine ? "true" : "false";
  return mine ? "for you" : "not for you";
}

}  // namespace

int ShowInfo(const Invocation& invocation) {
  std::optional<KeyBits> own;
  if (FileExists(kPrivateKeyPath)) own = UndoKeyDerivation(ReadPrivateKeyFile());
  const bool json = invocation.json;
  const FileWork work = [&](const std::string& shown, const std::string& path) -> FileOutcome {
    int code = kExitOk;
    const std::optional<FileInfo> info = ReadInfo(shown, path, code);
    if (!info) return {code, {}};
    const EncryptedHeader& h = info->header;
    const std::string to = JsonString(Cp437ToUtf8(h.recipientName));
    const std::string from = JsonString(Cp437ToUtf8(h.senderName));
    const std::string extension = JsonString(Cp437ToUtf8(h.sourceExtension));
    const std::string length = std::to_string(info->bodyLength);
    if (!json) {
      return {kExitOk, shown + ": to " + to + ", from " + from + ", extension " + extension + ", " +
                           length + " bytes, " + Verdict(own, h.recipientKey, false)};
    }
    return {kExitOk, "{\"file\": " + JsonString(shown) + ", \"to\": " + to + ", \"from\": " + from +
                         ", \"extension\": " + extension + ", \"bodyBytes\": " + length +
                         ", \"forYou\": " + Verdict(own, h.recipientKey, true) + ", \"toKey\": \"" +
                         KeyDigits(h.recipientKey) + "\", \"fromKey\": \"" +
                         KeyDigits(h.senderKey) + "\"}"};
  };
  std::string objects;
  const int code = RunForEachFile(invocation.files, 1, work, [&](const std::string& result) {
    if (!json) {
      PrintResult(result);
      return;
    }
    objects += objects.empty() ? "[\n  " : ",\n  ";
    objects += result;
  });
  if (json) PrintResult(objects.empty() ? "[]" : objects + "\n]");
  return code;
}

}  // namespace vsx
