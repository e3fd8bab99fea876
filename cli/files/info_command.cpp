// vsx128 info: what a .VSX header says, read as the decrypt command reads
// it, without touching the file.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/files/crypt_refusals.h"
#include "cli/files/file_commands.h"
#include "cli/files/file_runner.h"
#include "cli/output/exit_codes.h"
#include "cli/output/json.h"
#include "cli/output/output.h"
#include "cli/output/quoting.h"
#include "cli/output/standard_streams.h"
#include "cp437/cp437.h"
#include "crypt/core/body_progress.h"
#include "crypt/core/decrypt_core.h"
#include "crypt/core/stream_core.h"
#include "crypt/format/encrypted_header.h"
#include "dos/dos_path.h"
#include "dos/page_block.h"
#include "dos/run_time_error.h"
#include "keys/bits/key_bits.h"

namespace vsx {
namespace {

struct Info {
  EncryptedHeader header;
  std::int64_t bodyBytes = 0;
};

// The header as the decrypt command reads it, from a file or from standard
// input (read to its end to count the body), or the refusal's code after
// its message.
std::optional<Info> ReadInfo(const FileArgument& file, bool fromInput, int& code) {
  std::optional<Info> info;
  HeaderRefusal notEncrypted;
  if (fromInput) {
    StreamReader reader(ReadStandardInput);
    Refusable<EncryptedHeader, HeaderRefusal> header = ReadStreamHeader(reader);
    if (!header) {
      notEncrypted = header.Why();
    } else {
      info = Info{std::move(*header), 0};
      const PageBlock block(kBodyBlockSize);
      for (std::size_t got = reader.Read(block); got > 0; got = reader.Read(block)) {
        info->bodyBytes += static_cast<std::int64_t>(got);
      }
    }
  } else if (Refusable<EncryptedSource, HeaderRefusal> source = OpenEncryptedFile(file.path);
             !source) {
    notEncrypted = source.Why();
  } else {
    info = Info{std::move(source->header), source->file.Length() - source->bodyStart};
  }
  if (!info) {
    PrintFileMessage(file.shown, NotEncryptedText(notEncrypted));
    code = kExitNotEncrypted;
  }
  return info;
}

// "for you", "not for you", or nothing known without a private key.
std::string Verdict(const std::optional<KeyBits>& own, const EncryptedHeader& header, bool json) {
  if (!own) return json ? "null" : "for you: unknown (you have no key pair)";
  const bool mine = header.recipientKey == *own;
  if (json) return mine ? "true" : "false";
  return mine ? "for you" : "not for you";
}

}  // namespace

int ShowInfo(const Invocation& invocation) {
  const std::optional<KeyBits> own = OwnPublicKey();
  const bool json = invocation.json;
  // One thread and no groups: the files are worked on one by one in the
  // order given, so each call is the next FILE argument.
  int argument = 0;
  const FileWork work = [&](const FileArgument& file) -> FileOutcome {
    const std::string& shown = file.shown;
    ++argument;
    if (IsFolder(file.path)) {
      return Refused(shown, kDosAccessDenied,
                     "a folder, not a file; for the .VSX files in it: find " + QuotedName(shown) +
                         " -name '*.VSX' -exec vsx128 info {} +");
    }
    int code = kExitOk;
    const std::optional<Info> info = ReadInfo(file, invocation.fromInput, code);
    if (!info) return {code, {}};
    const EncryptedHeader& h = info->header;
    // The names as scripts read them in JSON, and as people read them
    // elsewhere.
    const auto shownAs = [json](const std::string& cp437) {
      return json ? JsonString(Cp437ToUtf8(cp437)) : QuotedName(Cp437ToUtf8(cp437));
    };
    const std::string to = shownAs(h.recipientName);
    const std::string from = shownAs(h.senderName);
    const std::string extension = shownAs(h.sourceExtension);
    const std::string length = std::to_string(info->bodyBytes);
    if (!json) {
      return {kExitOk, ShownFile(shown) + ": to " + to + ", from " + from + ", extension " +
                           extension + ", " + length +
                           (info->bodyBytes == 1 ? " byte, " : " bytes, ") +
                           Verdict(own, h, false)};
    }
    return {kExitOk, "{\"argument\": " + std::to_string(argument) +
                         ", \"file\": " + JsonString(shown) + ", \"to\": " + to +
                         ", \"from\": " + from + ", \"extension\": " + extension +
                         ", \"bodyBytes\": " + length + ", \"forYou\": " + Verdict(own, h, true) +
                         ", \"toKey\": \"" + KeyDigits(h.recipientKey) + "\", \"fromKey\": \"" +
                         KeyDigits(h.senderKey) + "\"}"};
  };
  std::string objects;
  const std::vector<FileArgument> files = invocation.fromInput
                                              ? std::vector<FileArgument>{{kStandardInputName, {}}}
                                              : ResolveFileArguments(invocation.files);
  const int code = RunForEachFile(files, 1, work, [&](const std::string& result) {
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
