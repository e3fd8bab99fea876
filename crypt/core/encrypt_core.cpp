#include "crypt/core/encrypt_core.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "crypt/core/output_names.h"
#include "crypt/format/body_transform.h"
#include "dos/file_operations.h"
#include "dos/page_block.h"
#include "dos/run_time_error.h"

namespace vsx {

EncryptResult CheckSourceName(std::optional<std::string_view> sourceName) {
  if (IsEncryptedExtension(SplitPath(sourceName.value_or("")).extension)) {
    return EncryptResult::kAlreadyEncrypted;
  }
  if (!sourceName) return EncryptResult::kNoOpenFile;
  return EncryptResult::kDone;
}

EncryptNames EncryptNamesFor(const ResolvedPath& source, EncryptedNaming naming) {
  EncryptNames names;
  names.source = source;
  if (FileExists(source)) names.found = source.dos.Held();
  names.parts = SplitPath(names.found);
  // With no source found the name has no folder to be found beside.
  names.encrypted = names.found.empty() ? Resolve(EncryptedNameFor(names.parts, naming))
                                        : EncryptedPathFor(source, names.parts, naming);
  return names;
}

EncryptResult CheckHeaderFields(const EncryptRecipient& recipient, const SenderData& sender,
                                std::string_view extension) {
  if (!KeyFromDigits(recipient.keyDigits)) return EncryptResult::kBadRecipientKey;
  if (!NameFieldWritable(recipient.userName) || !NameFieldWritable(sender.userName)) {
    return EncryptResult::kUnwritableName;
  }
  if (!ExtensionFieldWritable(extension)) return EncryptResult::kUnwritableExtension;
  return EncryptResult::kDone;
}

EncryptedHeader HeaderFor(const EncryptRecipient& recipient, const SenderData& sender,
                          std::string_view extension) {
  EncryptedHeader header;
  header.recipientName = recipient.userName;
  header.senderName = sender.userName;
  header.senderKey = sender.publicKey;
  header.recipientKey = KeyFromDigits(recipient.keyDigits).value();
  header.sourceExtension = extension;
  return header;
}

EncryptResult CheckEncryption(const EncryptNames& names, const EncryptRecipient& recipient,
                              const SenderData& sender) {
  if (const EncryptResult refusal = CheckHeaderFields(recipient, sender, names.parts.extension);
      refusal != EncryptResult::kDone) {
    return refusal;
  }
  if (NameTaken(names.encrypted)) return EncryptResult::kNameInUse;
  // Found now, not as a run-time error once the body is written.
  if (NameTooLong(names.encrypted)) return EncryptResult::kNameUnfit;
  return EncryptResult::kDone;
}

std::optional<Encryption> OpenEncryption(const EncryptNames& names,
                                         const EncryptRecipient& recipient,
                                         const SenderData& sender) {
  // Only a regular file is found, and only one is opened. What is not one
  // fails as the decrypt command's open does: a folder, a pipe or a device
  // is "access denied", nothing at all "file not found".
  if (names.found.empty()) {
    InputFile::Open(names.source);
    FailWithCode(kDosFileNotFound, names.source.dos);
  }
  InputFile source = InputFile::Open(names.source);
  // Only a change of the folder since the check can make the source its
  // own output; it is refused all the same.
  if (IdentityOf(names.encrypted) == source.Identity()) return std::nullopt;
  EncryptedHeader header = HeaderFor(recipient, sender, names.parts.extension);
  const std::int64_t length = source.Length();
  const FileAccess access = source.Access();
  OutputFile out = OutputFile::Create(names.encrypted, access.bits);
  out.NoWiderThan(access);
  return Encryption{std::move(source), std::move(out), std::move(header), length};
}

namespace {

// The body is the source as it was measured; a source that changed since
// then would give an encrypted file of neither its old nor its new bytes.
void CheckSourceLength(const Encryption& run, std::int64_t length) {
  if (length != run.sourceLength) FailWithCode(kDosReadFault, run.source.Name().dos);
}

}  // namespace

namespace {

// The header's bytes, its leading bytes read from `source`, which is then
// rewound.
std::string HeaderBytes(InputFile& source, EncryptedHeader& header) {
  header.leadingCount = 0;
  while (header.leadingCount < kLeadingByteCount) {
    const int b = source.ReadByte();
    if (b < 0) break;
    header.leadingBytes[header.leadingCount++] = static_cast<std::uint8_t>(b);
  }
  source.Rewind();
  std::string bytes;
  WriteEncryptedHeader(bytes, header);
  return bytes;
}

}  // namespace

void WriteHeader(Encryption& run) {
  run.out.Write(HeaderBytes(run.source, run.header));
}

// Only a byte that is reported goes through on its own; all others go
// through in whole blocks.
void EncryptBody(Encryption& run, const BodyProgress& progress) {
  const std::int64_t total = run.sourceLength;
  BodyTransform transform(run.header.recipientKey);
  const PageBlock block(PageBlock::SizeFor(total, kBodyBlockSize));
  std::int64_t done = 0;
  for (;;) {
    const std::size_t got = run.source.Read(block);
    if (got == 0) break;
    if (done + static_cast<std::int64_t>(got) > total) {
      CheckSourceLength(run, done + static_cast<std::int64_t>(got));
    }
    const std::span<std::uint8_t> bytes(block.data(), got);
    std::size_t at = 0;
    while (at < got) {
      if (progress.due && progress.due()) {
        bytes[at] = transform.Encode(bytes[at]);
        ++at;
        ++done;
        if (progress.report) progress.report(done, total);
      } else {
        transform.EncodeBlock(bytes.subspan(at));
        done += static_cast<std::int64_t>(got - at);
        at = got;
      }
    }
    run.out.Write(std::span<const std::uint8_t>(bytes));
  }
  CheckSourceLength(run, done);
  if (done > 0 && progress.report) progress.report(done, total);
}

bool FinishEncryption(Encryption& run) {
  // The source may still grow or be cut while the new file is synced, after
  // its last read: it is measured once more after the sync, just before the
  // name, so that a .VSX of what is no longer the source is never named.
  run.out.Complete(OutputFile::Durability::kOwnSync);
  CheckSourceLength(run, run.source.Length());
  return run.out.Commit(NameRule::kNew, OutputFile::FolderSync::kNow,
                        OutputFile::WhenTaken::kRefuse);
}

void FinishEncryption(Encryption& run, const CommitLater& later) {
  CommitEntry entry = CompleteForGroup(std::move(run.out), NameRule::kNew);
  entry.refuseIfTaken = true;
  // Measured again by the group just before the name, after its sync.
  entry.ReadFrom(std::move(run.source), run.sourceLength);
  later(std::move(entry));
}

EarlierOutputFound FindEncryptedFile(const EncryptNames& names, const EncryptRecipient& recipient,
                                     const SenderData& sender) {
  InputFile source = InputFile::Open(names.source);
  EncryptedHeader header = HeaderFor(recipient, sender, names.parts.extension);
  const std::string head = HeaderBytes(source, header);
  const std::int64_t length = static_cast<std::int64_t>(head.size()) + source.Length();
  std::size_t headDone = 0;
  BodyTransform transform(header.recipientKey);
  const RunOutputBytes encrypted = [&](std::span<std::uint8_t> block) {
    const std::size_t fromHead = std::min(block.size(), head.size() - headDone);
    std::copy_n(head.data() + headDone, fromHead, block.data());
    headDone += fromHead;
    const std::span<std::uint8_t> body = block.subspan(fromHead);
    const std::size_t count = source.Read(body);
    transform.EncodeBlock(body.first(count));
    return fromHead + count;
  };
  const FileAccess access = source.Access();
  return FindEarlierOutput(names.encrypted, length, access.bits, access, encrypted,
                           source.Identity());
}

EncryptOutcome EncryptFile(const std::optional<ResolvedPath>& source,
                           const EncryptRecipient& recipient, const EncryptHooks& hooks) {
  if (const EncryptResult refusal = CheckSourceName(
          source ? std::optional<std::string_view>(source->dos.Held()) : std::nullopt);
      refusal != EncryptResult::kDone) {
    return {refusal, {}};
  }
  EncryptOutcome outcome{EncryptResult::kDone, EncryptNamesFor(*source, hooks.naming)};
  const EncryptNames& names = outcome.names;
  if (hooks.named) hooks.named(names);
  std::optional<SenderData> read;
  const SenderData& sender =
      hooks.sender ? *hooks.sender : read.emplace(ReadSenderData(Resolve(kPersonalDataPath)));
  if (hooks.senderRead) hooks.senderRead(sender);
  outcome.result = CheckEncryption(names, recipient, sender);
  if (outcome.result == EncryptResult::kNameInUse && hooks.finishEarlierRun &&
      !names.found.empty()) {
    EarlierOutputFound found = FindEncryptedFile(names, recipient, sender);
    outcome.earlier = found.facts;
    if (found.file) {
      // The stopped run may have been cut before its folder's sync.
      found.file->SyncWithFolder();
      outcome.result = EncryptResult::kDone;
      outcome.alreadyEncrypted = true;
    }
  }
  if (outcome.result != EncryptResult::kDone || outcome.alreadyEncrypted) return outcome;
  std::optional<Encryption> run = OpenEncryption(names, recipient, sender);
  if (!run) {
    outcome.result = EncryptResult::kNameInUse;
    return outcome;
  }
  WriteHeader(*run);
  if (hooks.headerWritten) hooks.headerWritten(run->header);
  EncryptBody(*run, hooks.progress);
  if (hooks.commitLater) {
    FinishEncryption(*run, hooks.commitLater);
  } else if (!FinishEncryption(*run)) {
    // Another encryption of the same file may have named its own meanwhile.
    outcome.result = EncryptResult::kNameInUse;
  }
  return outcome;
}

}  // namespace vsx
