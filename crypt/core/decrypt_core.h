// Decrypting one encrypted file sent to this user, with no screen.
// `DecryptFile` runs every step, in this order, for the menu command and
// the command line alike; the menu command draws between them through its
// hooks (the key check's animation, the monitor, the overwrite question):
//
//   OwnPublicKey, OpenEncryptedFile, KeysMatch, DecryptedNameFor,
//   DecryptBody, then, while the output's name is taken, MayReplace or
//   another name, then FinishDecryption
//
// What it promises: nothing is written before `DecryptBody`, and nothing is
// named or erased before `FinishDecryption`, so a refusal, a failed file
// operation (a run-time error, thrown) or a stop before that leaves every
// file as it was. The output is made complete as a new file, synced and
// named (in place of an existing file only when the caller chose so, and
// never in place of the encrypted file itself) before the encrypted file is
// erased. Everything comes in by parameter and nothing is kept between
// calls, so several files can be decrypted at once on several threads.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/refusable.h"
#include "crypt/core/body_progress.h"
#include "crypt/core/earlier_output.h"
#include "crypt/format/encrypted_header.h"
#include "dos/group_commit.h"
#include "dos/input_file.h"
#include "dos/output_file.h"
#include "dos/resolved_path.h"
#include "keys/bits/key_bits.h"

namespace vsx {

enum class DecryptResult {
  kDone,
  kNoPrivateKey,     // there is no private key file
  kNoEncryptedFile,  // no name, or the file does not begin like an encrypted file
  kKeysMismatch,     // the file was encrypted to another key
  kDamaged,          // its body does not begin with the bytes its header holds
  kNameInUse,        // the output's name is taken and may not be replaced
  kNameUnfit,        // the output's name cannot be given on this file system
};

// The user's public key from the private key file, or nothing when there is
// no such file. A file that cannot be read is a run-time error.
std::optional<KeyBits> OwnPublicKey();

// The open encrypted file, read up to its first body byte.
struct EncryptedSource {
  ResolvedPath name;
  InputFile file;
  EncryptedHeader header;
  std::int64_t bodyStart = 0;
  // Its length when it was opened, header included: the body decoded is
  // exactly this long, or nothing is named.
  std::int64_t fileSize = 0;
};

// Whether a stored extension is one that a file name's extension can be:
// empty, or a dot and a plain name part (no separator, no control byte).
bool IsPlainExtension(std::string_view extension);

// Why a file or a stream is not taken for an encrypted file to decrypt.
enum class HeaderFault {
  kNotEncrypted,      // it does not begin with the header's marker
  kTruncated,         // it ends inside its header
  kNameTooLong,       // a user name in the header runs past 255 bytes
  kExtensionTooLong,  // the stored extension runs past 255 bytes
  kUnplainExtension,  // the stored extension is no file name's extension
  kOverLong,          // a stream's header runs past the longest one
};
struct HeaderRefusal {
  HeaderFault fault = HeaderFault::kNotEncrypted;
  std::string extension;  // for kUnplainExtension: as stored
};

// The refusal of a header that `ReadEncryptedHeader` gave `result` for
// (kOk with an extension that is not plain), or nothing for one to take.
std::optional<HeaderRefusal> RefusalOfHeader(HeaderResult result, const EncryptedHeader& header);

// Opens `encrypted` and reads its header, or refuses, saying why, a file
// that does not begin like an encrypted file, a stored extension that is
// no file name's extension included (one holding a separator or a control
// byte). A file that cannot be opened is a run-time error.
Refusable<EncryptedSource, HeaderRefusal> OpenEncryptedFile(const ResolvedPath& encrypted);

// Whether the file was encrypted to `ownPublicKey`.
bool KeysMatch(const EncryptedSource& source, const KeyBits& ownPublicKey);

// The header holds the source's first three bytes, a source shorter than
// that padded with any bytes, so the body's first bytes, as many as it has
// up to three, decode to them. `decodedStart` is the decoded body's start
// (its first three bytes, or all of a shorter body): false when it
// disagrees, the file having been damaged or changed since it was made.
// Only the bytes a body holds are compared, so a file cut short, down to
// its header, still agrees.
bool BodyStartAgrees(const EncryptedHeader& header, std::span<const std::uint8_t> decodedStart);

// Whether the body of `source`, from where `source.file` stands (its first
// body byte), begins as its header says (`BodyStartAgrees`); `source.file`
// is left at the first body byte again.
bool BodyBeginsAsHeaderSays(EncryptedSource& source);

// The first name for the output: the encrypted file's directory and base
// name with the stored extension, as output_names.h has it, found in the
// folder the encrypted file was found in.
ResolvedPath DecryptedNameFor(const EncryptedSource& source);

// Every block of the body as it went through: the bytes read, the same bytes
// decrypted, the body bytes done so far and the length of the whole
// encrypted file, header included. For a display of the bytes themselves.
using DecryptedBlockSeen = std::function<void(std::span<const std::uint8_t> encrypted,
                                              std::span<const std::uint8_t> decrypted,
                                              std::int64_t done, std::int64_t fileSize)>;

// The decrypted file is the plain text of a message sent to this user alone.
inline constexpr mode_t kDecryptedFileMode = 0600;

// Decodes the body from where `source.file` stands (its first body byte)
// into a new file for `outputName`, not yet named. `progress` counts body
// bytes of the body's length; `seen` may be empty. An encrypted file that
// is found shorter or longer than `source.fileSize` (cut by another
// program, or still being copied in), or whose body no longer begins as its
// header says (changed since `BodyBeginsAsHeaderSays`), is run-time error
// 100: nothing is named and the encrypted file stays.
OutputFile DecryptBody(EncryptedSource& source, const ResolvedPath& outputName,
                       const BodyProgress& progress, const DecryptedBlockSeen& seen = {});

// Whether the file named `name`, which is taken, may be replaced by the
// output once the user agreed: a file, not a folder or a link that leads
// nowhere, and not the encrypted file itself.
bool MayReplace(const ResolvedPath& name, const EncryptedSource& source);

// What an output name stands for before it is used: free, taken by
// something, or a name this file system cannot give (too long for its
// folder, as a forged stored extension can make it), which must be asked
// for again rather than failing when the file is named.
enum class OutputName { kFree, kTaken, kUnfit };
OutputName CheckOutputName(const ResolvedPath& name);

// The name the output takes, and whether it replaces a file of that name.
struct OutputChoice {
  ResolvedPath name;
  NameRule rule;
};

enum class AfterDecryption { kEraseEncrypted, kKeepEncrypted };

// Names the output `choice.name` (decoding the body again when that name
// lies in another folder than the first one), after the read-only check of
// a file it replaces, the sync, and a last check that the encrypted file
// still has its length (run-time error 100), and then erases the encrypted
// file unless told to keep it: the file that was decrypted, not another one
// that took its name meanwhile. `source.file` stays open: closing a large erased file
// gives its blocks back, which the caller may let happen later.
//
// With `later`, the read-only check, and then the file is handed to it
// complete, with the encrypted file to measure again and to erase unless
// it is kept, to be named and erased there with others (group_commit.h);
// `source.file` goes with it.
void FinishDecryption(EncryptedSource& source, std::optional<OutputFile>& output,
                      const OutputChoice& choice, AfterDecryption after,
                      const CommitLater& later = {});

// How the output's name is settled while it is taken or cannot be given.
struct OutputNaming {
  // Whether the file that holds `name` may be replaced (the user said Y,
  // or --force); `MayReplace` must allow it too. Empty: never.
  std::function<bool(const std::string& name)> mayOverwrite = {};
  // Another name to try, found where it was typed. Empty: there is none,
  // and a name taken or unfit is refused.
  std::function<ResolvedPath()> askName = {};
};

// The naming of a caller that asks no one: a file that holds the name is
// replaced only when `mayReplace`, and no other name is tried.
OutputNaming WithoutAsking(bool mayReplace);

// What a caller shows between the steps. Every member may be empty.
struct DecryptHooks {
  // The private key was found; the encrypted file is opened next.
  std::function<void()> keyFound = {};
  std::function<void(const EncryptedHeader&)> headerRead = {};
  std::function<void(bool keysMatch)> keysChecked = {};
  BodyProgress progress = {};
  DecryptedBlockSeen seen = {};
  // The body is decoded; the output's name is settled next.
  std::function<void()> bodyDecoded = {};
  // The output has its name and the encrypted file is gone (or kept), but
  // still open: closing a large erased file gives its blocks back, which
  // can take a while, and the user can read the news meanwhile.
  std::function<void(const std::string& outputName)> finished = {};
};

// What a caller decides for the steps, apart from what it shows.
struct DecryptPolicy {
  OutputNaming naming = {};
  // Given, FinishDecryption hands the output to it, as it says, and kDone
  // means handed over; `DecryptHooks::finished` is then not called.
  CommitLater commitLater = {};
  // Given, the own public key as found once for the many files of one call,
  // in place of reading the private key file for this file.
  const KeyBits* ownPublicKey = nullptr;
};

struct DecryptOutcome {
  DecryptResult result;
  ResolvedPath outputName;  // for kDone; for kNameInUse and kNameUnfit the name refused
  // kDone by an earlier run: the output was there already, a file that
  // run could have left (see `FindRestoredFile`).
  bool alreadyRestored = false;
  // What the file at the first name was found to be: kOwn for
  // `alreadyRestored`; for kNameInUse there, why it is not counted as
  // restored already.
  EarlierOutputFacts earlier = {};
  // For kNoEncryptedFile where a file was read: why it is not taken.
  HeaderRefusal notEncrypted = {};
};

// What the file at `name` is to a decrypt of `source` (earlier_output.h):
// the output of an earlier run, stopped between naming its output and
// erasing the encrypted file, only when it holds exactly the bytes the
// body decodes to, is the user's own with one link and has the bits a
// decrypt gives. The body is read from its start, wherever `source.file`
// stands, which is left at the first body byte.
EarlierOutputFound FindRestoredFile(const ResolvedPath& name, EncryptedSource& source);

// All the steps for `encrypted` (nothing: no file is open). A body that
// does not begin as the header says is refused (kDamaged) after the key
// check and before anything is written. The output
// takes the first name while it is free. A first name that holds the
// output of an earlier run that was stopped before its end
// (`FindRestoredFile`) is synced with its folder, and only then is the
// encrypted file erased as that run would have erased it (unless kept);
// the outcome is kDone with `alreadyRestored`, with no question asked. Otherwise `policy.naming`
// settles it. Where no other name can be asked for, a refusal is found before the body too, so that
// it costs no decoding.
DecryptOutcome DecryptFile(const std::optional<ResolvedPath>& encrypted, AfterDecryption after,
                           const DecryptPolicy& policy = {}, const DecryptHooks& hooks = {});

}  // namespace vsx
