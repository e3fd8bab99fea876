#include "crypt/core/decrypt_core.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <utility>

#include "crypt/core/output_names.h"
#include "crypt/format/body_transform.h"
#include "dos/dos_path.h"
#include "dos/file_operations.h"
#include "dos/host_names.h"
#include "dos/page_block.h"
#include "dos/run_time_error.h"
#include "keys/data/key_derivation.h"
#include "keys/data/private_key_file.h"

namespace vsx {

// The stored extension is appended to a path, so a forged one must not name
// another folder, nor give a name that no one can type or list plainly
// (BEL, LF, BS): only what a file name's extension can be is taken.
bool IsPlainExtension(std::string_view extension) {
  if (extension.empty()) return true;
  return extension.front() == '.' && IsPlainNamePart(extension);
}

namespace {

// The encrypted file has changed since it was opened: what was decoded is
// not its body.
[[noreturn]] void FailChangedSource(const EncryptedSource& source) {
  FailWithCode(kDosReadFault, source.name.dos);
}

// Back to the first body byte, for a second decoding.
void RewindToBody(EncryptedSource& source) {
  source.file.Rewind();
  for (std::int64_t i = 0; i < source.bodyStart; ++i) source.file.ReadByte();
}

}  // namespace

bool BodyStartAgrees(const EncryptedHeader& header, std::span<const std::uint8_t> decodedStart) {
  const std::size_t count = std::min(decodedStart.size(), kLeadingByteCount);
  return std::equal(decodedStart.begin(), decodedStart.begin() + static_cast<std::ptrdiff_t>(count),
                    header.leadingBytes.begin());
}

bool BodyBeginsAsHeaderSays(EncryptedSource& source) {
  std::array<std::uint8_t, kLeadingByteCount> start{};
  const std::size_t count = source.file.Read(start);
  BodyTransform transform(source.header.recipientKey);
  const std::span<std::uint8_t> decoded(start.data(), count);
  transform.DecodeBlock(decoded);
  RewindToBody(source);
  return BodyStartAgrees(source.header, decoded);
}

std::optional<KeyBits> OwnPublicKey() {
  const ResolvedPath file = Resolve(kPrivateKeyPath);
  if (!FileExists(file)) return std::nullopt;
  return UndoKeyDerivation(ReadPrivateKeyFile(file));
}

std::optional<HeaderRefusal> RefusalOfHeader(HeaderResult result, const EncryptedHeader& header) {
  switch (result) {
    case HeaderResult::kOk:
      if (IsPlainExtension(header.sourceExtension)) return std::nullopt;
      return HeaderRefusal{HeaderFault::kUnplainExtension, header.sourceExtension};
    case HeaderResult::kNotEncrypted:
      return HeaderRefusal{HeaderFault::kNotEncrypted, {}};
    case HeaderResult::kTruncated:
      return HeaderRefusal{HeaderFault::kTruncated, {}};
    case HeaderResult::kNameTooLong:
      return HeaderRefusal{HeaderFault::kNameTooLong, {}};
    case HeaderResult::kExtensionTooLong:
      return HeaderRefusal{HeaderFault::kExtensionTooLong, {}};
  }
  return HeaderRefusal{};
}

Refusable<EncryptedSource, HeaderRefusal> OpenEncryptedFile(const ResolvedPath& encrypted) {
  EncryptedSource source{encrypted, InputFile::Open(encrypted), {}, 0};
  const HeaderResult result = ReadEncryptedHeader(
      [&source] {
        ++source.bodyStart;
        return source.file.ReadByte();
      },
      source.header);
  if (std::optional<HeaderRefusal> refusal = RefusalOfHeader(result, source.header)) {
    return Refused(std::move(*refusal));
  }
  source.fileSize = source.file.Length();
  return source;
}

bool KeysMatch(const EncryptedSource& source, const KeyBits& ownPublicKey) {
  return source.header.recipientKey == ownPublicKey;
}

ResolvedPath DecryptedNameFor(const EncryptedSource& source) {
  return RestoredPathFor(source.name, source.header.sourceExtension);
}

OutputFile DecryptBody(EncryptedSource& source, const ResolvedPath& outputName,
                       const BodyProgress& progress, const DecryptedBlockSeen& seen) {
  OutputFile out = OutputFile::Create(outputName, kDecryptedFileMode);
  out.NoWiderThan(source.file.Access());
  const std::int64_t fileSize = source.fileSize;
  const std::int64_t bodyLength = fileSize - source.bodyStart;
  BodyTransform transform(source.header.recipientKey);
  const std::size_t blockSize = PageBlock::SizeFor(bodyLength, kBodyBlockSize);
  const PageBlock encrypted(blockSize);
  const PageBlock decrypted(blockSize);
  std::int64_t done = 0;
  std::array<std::uint8_t, kLeadingByteCount> first{};
  std::size_t firstCount = 0;
  for (;;) {
    const std::size_t count = source.file.Read(encrypted);
    if (count == 0) break;
    if (done + static_cast<std::int64_t>(count) > bodyLength) FailChangedSource(source);
    const std::span<const std::uint8_t> in(encrypted.data(), count);
    const std::span<std::uint8_t> plain(decrypted.data(), count);
    std::copy(in.begin(), in.end(), plain.begin());
    transform.DecodeBlock(plain);
    for (std::size_t i = 0; i < count && firstCount < first.size(); ++i)
      first[firstCount++] = plain[i];
    out.Write(std::span<const std::uint8_t>(plain));
    done += static_cast<std::int64_t>(count);
    if (seen) seen(in, plain, done, fileSize);
    if (progress.due && progress.due() && progress.report) progress.report(done, bodyLength);
    // The encrypted file is erased once its body is safe; letting its pages
    // go while the disk is busy writing makes that erase cheap.
    source.file.ForgetReadBytes();
  }
  if (done != bodyLength) FailChangedSource(source);
  if (!BodyStartAgrees(source.header, std::span<const std::uint8_t>(first.data(), firstCount)))
    FailChangedSource(source);
  if (done > 0 && progress.report) progress.report(done, bodyLength);
  return out;
}

EarlierOutputFound FindRestoredFile(const ResolvedPath& name, EncryptedSource& source) {
  RewindToBody(source);
  BodyTransform transform(source.header.recipientKey);
  const RunOutputBytes decoded = [&source, &transform](std::span<std::uint8_t> block) {
    const std::size_t count = source.file.Read(block);
    transform.DecodeBlock(block.first(count));
    return count;
  };
  EarlierOutputFound found =
      FindEarlierOutput(name, source.fileSize - source.bodyStart, kDecryptedFileMode,
                        source.file.Access(), decoded, source.file.Identity());
  RewindToBody(source);
  return found;
}

bool MayReplace(const ResolvedPath& name, const EncryptedSource& source) {
  const std::optional<FileIdentity> existing = IdentityOf(name);
  return FileExists(name) && existing && *existing != source.file.Identity();
}

OutputName CheckOutputName(const ResolvedPath& name) {
  if (NameTooLong(name)) return OutputName::kUnfit;
  return NameTaken(name) ? OutputName::kTaken : OutputName::kFree;
}

void FinishDecryption(EncryptedSource& source, std::optional<OutputFile>& output,
                      const OutputChoice& choice, AfterDecryption after, const CommitLater& later) {
  if (output->Name() != choice.name && !output->Retarget(choice.name)) {
    // The new file was made in the first name's folder and cannot be named
    // in another one: decoding again puts it where the chosen name lies.
    output.reset();
    RewindToBody(source);
    output = DecryptBody(source, choice.name, {});
  }
  if (choice.rule == NameRule::kReplace) CheckReplaceable(choice.name);
  // The encrypted file is measured after the slow sync, just before the
  // name: one that changed after its last read is neither restored nor
  // erased.
  if (later) {
    OutputFile complete = std::move(*output);
    output.reset();
    CommitEntry entry = CompleteForGroup(std::move(complete), choice.rule);
    if (after == AfterDecryption::kEraseEncrypted) entry.eraseName = source.name;
    entry.ReadFrom(std::move(source.file), source.fileSize);
    later(std::move(entry));
    return;
  }
  output->Complete(OutputFile::Durability::kOwnSync);
  if (source.file.Length() != source.fileSize) FailChangedSource(source);
  output->Commit(choice.rule);
  output.reset();
  if (after == AfterDecryption::kEraseEncrypted &&
      IdentityOf(source.name) == source.file.Identity()) {
    EraseFile(source.name, source.file);
  }
}

OutputNaming WithoutAsking(bool mayReplace) {
  return {[mayReplace](const std::string&) { return mayReplace; }};
}

namespace {

// The output's name from `name` on: kDone with the choice, or the refusal
// and the name refused.
struct SettledName {
  DecryptResult result;
  OutputChoice choice;
};

SettledName SettleName(ResolvedPath name, const EncryptedSource& source,
                       const OutputNaming& naming) {
  for (;;) {
    // A link that leads nowhere is a name in use too: naming the new file
    // could not take it, and replacing it is not what was allowed.
    const OutputName state = CheckOutputName(name);
    if (state == OutputName::kFree) return {DecryptResult::kDone, {name, NameRule::kNew}};
    if (state == OutputName::kTaken && naming.mayOverwrite &&
        naming.mayOverwrite(std::string(name.dos.Held())) && MayReplace(name, source)) {
      return {DecryptResult::kDone, {name, NameRule::kReplace}};
    }
    if (!naming.askName) {
      const DecryptResult refusal =
          state == OutputName::kUnfit ? DecryptResult::kNameUnfit : DecryptResult::kNameInUse;
      return {refusal, {name, NameRule::kNew}};
    }
    name = naming.askName();
  }
}

// Whether `name` is taken by the output of an earlier run (`facts` says
// why not); that run is then finished: the file and its name made durable
// (the stopped run may have been cut before its folder's sync), and only
// then the encrypted file erased, unless kept.
bool RestoredEarlier(EncryptedSource& source, const ResolvedPath& name, AfterDecryption after,
                     EarlierOutputFacts& facts) {
  if (CheckOutputName(name) != OutputName::kTaken) return false;
  EarlierOutputFound found = FindRestoredFile(name, source);
  facts = found.facts;
  if (facts.verdict != EarlierOutput::kOwn) return false;
  found.file->SyncWithFolder();
  if (after == AfterDecryption::kEraseEncrypted &&
      IdentityOf(source.name) == source.file.Identity()) {
    EraseFile(source.name, source.file);
  }
  return true;
}

}  // namespace

DecryptOutcome DecryptFile(const std::optional<ResolvedPath>& encrypted, AfterDecryption after,
                           const DecryptPolicy& policy, const DecryptHooks& hooks) {
  const std::optional<KeyBits> ownPublicKey =
      policy.ownPublicKey ? std::optional<KeyBits>(*policy.ownPublicKey) : OwnPublicKey();
  if (!ownPublicKey) return {DecryptResult::kNoPrivateKey, {}};
  if (hooks.keyFound) hooks.keyFound();
  if (!encrypted) return {DecryptResult::kNoEncryptedFile, {}};
  Refusable<EncryptedSource, HeaderRefusal> source = OpenEncryptedFile(*encrypted);
  if (!source) {
    DecryptOutcome notEncrypted{DecryptResult::kNoEncryptedFile, {}};
    notEncrypted.notEncrypted = source.Why();
    return notEncrypted;
  }
  if (hooks.headerRead) hooks.headerRead(source->header);
  const bool keysMatch = KeysMatch(*source, *ownPublicKey);
  if (hooks.keysChecked) hooks.keysChecked(keysMatch);
  if (!keysMatch) return {DecryptResult::kKeysMismatch, {}};
  if (!BodyBeginsAsHeaderSays(*source)) return {DecryptResult::kDamaged, {}};
  const ResolvedPath firstName = DecryptedNameFor(*source);
  EarlierOutputFacts earlier;
  const DecryptOutcome restoredEarlier{
      DecryptResult::kDone, firstName, true, {.verdict = EarlierOutput::kOwn}};
  if (!policy.naming.askName) {
    // Where no one is asked, before any decoding into a new file.
    if (RestoredEarlier(*source, firstName, after, earlier)) return restoredEarlier;
    const SettledName early = SettleName(firstName, *source, policy.naming);
    if (early.result != DecryptResult::kDone) {
      return {early.result, early.choice.name, false, earlier};
    }
  }
  std::optional<OutputFile> output = DecryptBody(*source, firstName, hooks.progress, hooks.seen);
  if (hooks.bodyDecoded) hooks.bodyDecoded();
  // Where the user would be asked, in place of the question.
  if (policy.naming.askName && RestoredEarlier(*source, firstName, after, earlier)) {
    output.reset();
    if (hooks.finished) hooks.finished(std::string(firstName.dos.Held()));
    return restoredEarlier;
  }
  const SettledName settled = SettleName(firstName, *source, policy.naming);
  if (settled.result != DecryptResult::kDone) {
    return {settled.result, settled.choice.name, false, earlier};
  }
  FinishDecryption(*source, output, settled.choice, after, policy.commitLater);
  if (hooks.finished && !policy.commitLater)
    hooks.finished(std::string(settled.choice.name.dos.Held()));
  return {DecryptResult::kDone, settled.choice.name};
}

}  // namespace vsx
