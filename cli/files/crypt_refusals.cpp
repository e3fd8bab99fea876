#include "cli/files/crypt_refusals.h"

#include "cli/output/exit_codes.h"
#include "cli/output/output.h"
#include "crypt/core/stream_core.h"

namespace vsx {

std::string OverLongHeaderText() {
  return "not a .VSX file: its header runs past " + std::to_string(kLongestStreamHeader) +
         " bytes, more than any .VSX header holds";
}

FileOutcome Refused(const std::string& shown, int code, const std::string& why) {
  PrintFileMessage(shown, why);
  return {code, {}};
}

namespace {

// Encrypt's name, or a stored extension for decrypt, makes a name that the
// folder cannot hold.
FileOutcome NameTooLong(const std::string& shown, const std::string& output) {
  return Refused(shown, kExitNameInUse, output + " is too long a name for its folder");
}

}  // namespace

FileOutcome EncryptRefusal(const std::string& shown, EncryptResult result,
                           const std::string& output) {
  switch (result) {
    case EncryptResult::kDone:
    case EncryptResult::kNoOpenFile:
      break;  // every FILE argument names a file
    case EncryptResult::kAlreadyEncrypted:
      return Refused(shown, kExitNotEncrypted, "already encrypted (its extension is .VSX)");
    case EncryptResult::kBadRecipientKey:
      return Refused(shown, kExitBadRecipient,
                     "the recipient's key in the address book is not 64 digits 0 and 1");
    case EncryptResult::kUnwritableName:
      return Refused(shown, kExitBadRecipient,
                     "your user name or the recipient's holds the character \xc2\xa2, which a "
                     ".VSX header cannot carry");
    case EncryptResult::kUnwritableExtension:
      return Refused(shown, kExitNotEncrypted,
                     "its extension holds a character that a .VSX header cannot carry");
    case EncryptResult::kNameInUse:
      return Refused(shown, kExitNameInUse, output + " is already there");
    case EncryptResult::kNameUnfit:
      return NameTooLong(shown, output);
  }
  return Refused(shown, kExitBadCommandLine, "no file given");
}

FileOutcome DecryptRefusal(const std::string& shown, DecryptResult result,
                           const std::string& output, bool force, bool replaceable) {
  switch (result) {
    case DecryptResult::kDone:
      break;
    case DecryptResult::kNoPrivateKey:
      return Refused(shown, kExitNoPersonalKey,
                     "you have no key pair; a file sent to you opens only with the pair it was "
                     "sent to: put yours back with: vsx128 key restore -");
    case DecryptResult::kNoEncryptedFile:
      return Refused(shown, kExitNotEncrypted, "not a .VSX file: it does not begin like one");
    case DecryptResult::kKeysMismatch:
      return Refused(shown, kExitKeyMismatch,
                     "the keys are a mismatch: this file was encrypted to someone else's key");
    case DecryptResult::kDamaged:
      return Refused(shown, kExitDamagedFile,
                     "damaged or changed: its body does not begin with the bytes its header "
                     "holds; nothing was written and the .VSX is kept");
    case DecryptResult::kNameInUse:
      return Refused(shown, kExitNameInUse,
                     force || !replaceable
                         ? output + " is there and is not a file that may be replaced"
                         : output + " is already there; --force replaces it");
    case DecryptResult::kNameUnfit:
      return NameTooLong(shown, output);
  }
  return {kExitOk, {}};
}

}  // namespace vsx
