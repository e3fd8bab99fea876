// Encrypting one file to one recipient, with no screen. `EncryptFile` runs
// every step, in this order, for the menu command and the command line
// alike; the menu command draws between them through its hooks:
//
//   CheckSourceName, EncryptNamesFor, ReadSenderData (personal_data_file.h),
//   CheckEncryption, OpenEncryption, WriteHeader, EncryptBody,
//   FinishEncryption
//
// What it promises: the source is only read. No file is made before
// `OpenEncryption`, and a refusal leaves every file as it was. The
// encrypted file is made complete as a new file beside its target, synced,
// and named only by `FinishEncryption`, never in place of an existing file;
// a failed file operation (a run-time error, thrown) or a stop before that
// leaves the folder as it was. Everything comes in by parameter and nothing
// is kept between calls, so several files can be encrypted at once on
// several threads.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "crypt/core/body_progress.h"
#include "crypt/core/earlier_output.h"
#include "crypt/core/output_names.h"
#include "crypt/format/encrypted_header.h"
#include "dos/dos_path.h"
#include "dos/group_commit.h"
#include "dos/input_file.h"
#include "dos/output_file.h"
#include "dos/resolved_path.h"
#include "keys/bits/key_bits.h"
#include "keys/data/personal_data_file.h"

namespace vsx {

enum class EncryptResult {
  kDone,
  kAlreadyEncrypted,     // the source's extension is exactly .VSX or .vsx
  kNoOpenFile,           // no source: no file is open
  kBadRecipientKey,      // the recipient's key is not 64 digits 0 and 1
  kUnwritableName,       // a user name holds the byte the name shift makes the separator
  kUnwritableExtension,  // the source's extension holds the separator
  kNameInUse,            // something already has the encrypted file's name
  kNameUnfit,            // the encrypted file's name is too long for its folder
};

// The recipient as the address book holds it: the user name (at most 20
// characters as the book is read) and the key's characters.
struct EncryptRecipient {
  std::string userName;
  std::string keyDigits;
};

// The names of one run, from the source's name, each found on the host
// once for the whole run.
struct EncryptNames {
  ResolvedPath source;     // as given
  std::string found;       // the source when the existence test finds it, else empty
  PathParts parts;         // of `found`
  ResolvedPath encrypted;  // as output_names.h names it
};

// The refusals that need only the name: already encrypted, then no file
// (no name at all, as when the menus have no file open).
EncryptResult CheckSourceName(std::optional<std::string_view> sourceName);

EncryptNames EncryptNamesFor(const ResolvedPath& source,
                             EncryptedNaming naming = EncryptedNaming::kBaseName);

// The refusals of the header's fields, in this order: recipient key, user
// names, extension.
EncryptResult CheckHeaderFields(const EncryptRecipient& recipient, const SenderData& sender,
                                std::string_view extension);

// The header of a run that `CheckHeaderFields` passed, its leading bytes
// not yet filled in.
EncryptedHeader HeaderFor(const EncryptRecipient& recipient, const SenderData& sender,
                          std::string_view extension);

// The refusals before any file is opened, in this order: those of the
// header's fields, name in use, name too long for its folder.
EncryptResult CheckEncryption(const EncryptNames& names, const EncryptRecipient& recipient,
                              const SenderData& sender);

// One run's open files; the source stands at its first byte.
struct Encryption {
  InputFile source;
  OutputFile out;
  EncryptedHeader header;
  // The source's length when it was opened: the encrypted file is for a
  // source of exactly this length.
  std::int64_t sourceLength = 0;
};

// Opens the source and starts the new file, for a run that
// `CheckEncryption` passed. A source that is missing or no regular file is
// a run-time error (2, 5). Nothing, and no file made, when the folder
// changed since the check so that the source would be its own output: the
// name is in use. The new file gets no wider permission than the source:
// the source's permission bits less the umask.
std::optional<Encryption> OpenEncryption(const EncryptNames& names,
                                         const EncryptRecipient& recipient,
                                         const SenderData& sender);

// Reads the source's first bytes into `run.header` (leadingBytes,
// leadingCount), writes the header and rewinds the source.
void WriteHeader(Encryption& run);

// Encodes the source from its first byte into the new file. A source that
// turns out longer or shorter than `run.sourceLength` (another program
// writes to it) is run-time error 100, with nothing named; a growing one is
// not read further than one block past that length.
void EncryptBody(Encryption& run, const BodyProgress& progress);

// Syncs the new file and names it, only for a source still of
// `run.sourceLength` bytes once the sync is done (run-time error 100, with
// nothing named, otherwise); false, with nothing named, if the name was
// taken meanwhile (another encryption of the same file, in another
// program), as when it was taken before.
[[nodiscard]] bool FinishEncryption(Encryption& run);
// The new file completed and handed to `later`, which names it with others
// (group_commit.h), in place of naming it here, with the source to measure
// once more after the sync; a name taken by then is a refusal there too.
void FinishEncryption(Encryption& run, const CommitLater& later);

// What a caller shows between the steps. Every member may be empty.
struct EncryptHooks {
  // The name checks passed; the personal data file is read next.
  std::function<void(const EncryptNames&)> named = {};
  std::function<void(const SenderData&)> senderRead = {};
  // The header is in the new file; the body follows.
  std::function<void(const EncryptedHeader&)> headerWritten = {};
  BodyProgress progress = {};
  // Given, the encrypted file is handed to it complete, to be named with
  // others, in place of being named here: kDone then means handed over.
  CommitLater commitLater = {};
  // Given, the personal data file as read once for the many files of one
  // call, in place of reading it for this file.
  const SenderData* sender = nullptr;
  // Whether an encrypted file already at the name that a run of this user's
  // could have left (`FindEncryptedFile`) counts as done, so that a bulk
  // run stopped by force is finished by running it again.
  bool finishEarlierRun = false;
  // How the encrypted file is named (output_names.h).
  EncryptedNaming naming = EncryptedNaming::kBaseName;
};

// What a run made: for kDone, `names.encrypted` holds the encrypted file;
// for kNameInUse it is the name found taken. `names` is empty when a check
// of the name alone refused.
struct EncryptOutcome {
  EncryptResult result;
  EncryptNames names;
  // kDone by an earlier run (`EncryptHooks::finishEarlierRun`): the
  // encrypted file was there already, now synced with its folder.
  bool alreadyEncrypted = false;
  // For kNameInUse found before the run: why the file there is not
  // counted as encrypted already.
  EarlierOutputFacts earlier = {};
};

// What the file at `names.encrypted` is to an encryption of the source
// (earlier_output.h): the output of an earlier run only when it holds
// exactly what this run would write (the format has no random part: the
// same source, sender and recipient give the same bytes), is the user's
// own with one link and has the bits an encryption of the source gives.
// The source is opened as `OpenEncryption` opens it.
EarlierOutputFound FindEncryptedFile(const EncryptNames& names, const EncryptRecipient& recipient,
                                     const SenderData& sender);

// All the steps for `source` (nothing: no file is open). A missing personal data file is a
// run-time error (2) before any check but the name's.
EncryptOutcome EncryptFile(const std::optional<ResolvedPath>& source,
                           const EncryptRecipient& recipient, const EncryptHooks& hooks = {});

}  // namespace vsx
