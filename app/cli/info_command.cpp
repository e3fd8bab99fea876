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
#include "cp437/cp437.h"
#include "crypt/core/decrypt_core.h"
#include "crypt/format/encrypted_header.h"
#include "keys/bits/key_bits.h"

namespace vsx {
namespace {

// The header as the decrypt command reads it, or the refusal's code after
// its message.
std::optional<EncryptedSource> ReadInfo(const std::string& shown, int& code) {
  // A RunTimeError thrown in here passes through to RunForEachFile, which reports it and goes on
  // with the next file.
  std::optional<EncryptedSource> source = OpenEncryptedFile(ResolveHost(shown));
  if (!source) {
    PrintMessage(shown, "not a .VSX file: it does not begin like one");
    code = kExitNotEncrypted;
  }
  // Empty exactly when `code` was set; on success the caller's `code` stays as it was.
  return source;
}

// "for you", "not for you", or nothing known without a private key.
std::string Verdict(const std::optional<KeyBits>& own, const EncryptedSource& source, bool json) {
  // The JSON words go into the object without quotes, so they must stay the literals null, true
  // and false.
  if (!own) return json ? "null" : "for you: unknown (you have no key pair)";
  const bool mine = KeysMatch(source, *own);
  if (json) return mine ? "true" : "false";
  return mine ? "for you" : "not for you";
}

}  // namespace

// Reads the user's own key once, then describes each file through RunForEachFile. Plain lines are
// printed as they come, while JSON objects are gathered and printed as one array at the end.
int ShowInfo(const Invocation& invocation) {
  const std::optional<KeyBits> own = OwnPublicKey();
  const bool json = invocation.json;
  const FileWork work = [&](const std::string& shown, const std::string&) -> FileOutcome {
    int code = kExitOk;
    const std::optional<EncryptedSource> info = ReadInfo(shown, code);
    if (!info) return {code, {}};
    const EncryptedHeader& h = info->header;
    // The names and the extension are quoted and escaped in the plain line too, so a quote mark or
    // control character in a header cannot break up the line.
    const std::string to = JsonString(Cp437ToUtf8(h.recipientName));
    const std::string from = JsonString(Cp437ToUtf8(h.senderName));
    const std::string extension = JsonString(Cp437ToUtf8(h.sourceExtension));
    // What follows the header: a file of 1000 bytes whose body starts at 100 gives 900.
    const std::string length = std::to_string(info->file.Length() - info->bodyStart);
    if (!json) {
      return {kExitOk, shown + ": to " + to + ", from " + from + ", extension " + extension + ", " +
                           length + " bytes, " + Verdict(own, *info, false)};
    }
    return {kExitOk, "{\"file\": " + JsonString(shown) + ", \"to\": " + to + ", \"from\": " + from +
                         ", \"extension\": " + extension + ", \"bodyBytes\": " + length +
                         ", \"forYou\": " + Verdict(own, *info, true) + ", \"toKey\": \"" +
                         KeyDigits(h.recipientKey) + "\", \"fromKey\": \"" +
                         KeyDigits(h.senderKey) + "\"}"};
  };
  std::string objects;
  // One thread is enough to read headers. A file that failed has an empty result, so it never
  // reaches this sink and is absent from the array.
  const int code = RunForEachFile(invocation.files, 1, work, [&](const std::string& result) {
    if (!json) {
      PrintResult(result);
      return;
    }
    // The first object opens the array and later ones add a comma, so the closing bracket is left
    // to the end.
    objects += objects.empty() ? "[\n  " : ",\n  ";
    objects += result;
  });
  // If every file failed this still prints an empty array, and the returned code tells of the
  // failure.
  if (json) PrintResult(objects.empty() ? "[]" : objects + "\n]");
  return code;
}

}  // namespace vsx
