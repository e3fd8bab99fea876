/*
 * Turns each way an encrypt or decrypt core can refuse a file into one sentence and an exit code.
 * EncryptRefusal and DecryptRefusal switch on the core's result, build the text, with AlreadyThere
 * or NotEncryptedText where the reason needs detail, and pass it to Refused, which prints it and
 * returns an outcome holding the code but no result line. Nothing here touches the files or keeps
 * state, so the facts about an output already in place must come from the caller. Output names
 * arrive already quoted and go into the text as they are.
 */
#include "cli/files/crypt_refusals.h"

#include <cstdio>

#include "cli/output/exit_codes.h"
#include "cli/output/output.h"
#include "cli/output/quoting.h"
#include "cp437/cp437.h"
#include "crypt/core/stream_core.h"

namespace vsx {

namespace {

// What in a stored extension makes it no file name's extension.
std::string UnplainExtensionText(const std::string& extension) {
  // This wording stands only if the loop finds no forbidden byte. Otherwise the first one from the
  // left decides, so ".a/" followed by a control byte is told as a folder separator.
  std::string what = "does not begin with a dot";
  for (const char c : extension) {
    // Where char is signed, a CP437 letter such as byte 129 would be -127, pass the test for below
    // 32 and be called a control character.
    const auto b = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\') {
      what = "holds a folder separator, which would name another folder";
      break;
    }
    if (b < 32 || b == 127) {
      what = "holds a control character, which no file name's extension may hold";
      break;
    }
  }
  return "not a .VSX file to restore: its stored extension " + QuotedName(Cp437ToUtf8(extension)) +
         " " + what;
}

}  // namespace

std::string NotEncryptedText(const HeaderRefusal& refusal) {
  switch (refusal.fault) {
    case HeaderFault::kNotEncrypted:
      // Shares the closing sentence, which also serves a caller that has no closer reason to give.
      break;
    case HeaderFault::kTruncated:
      return "not a .VSX file: it ends inside its header";
    case HeaderFault::kNameTooLong:
      return "not a .VSX file: a user name in its header runs past " +
             std::to_string(kMaxNameField) + " bytes, more than any .VSX header holds";
    case HeaderFault::kExtensionTooLong:
      return "not a .VSX file: the extension in its header runs past " +
             std::to_string(kMaxNameField) + " bytes, more than any .VSX header holds";
    case HeaderFault::kUnplainExtension:
      return UnplainExtensionText(refusal.extension);
    case HeaderFault::kOverLong:
      return "not a .VSX file: its header runs past " + std::to_string(kLongestStreamHeader) +
             " bytes, more than any .VSX header holds";
  }
  return "not a .VSX file: it does not begin like one";
}

std::string DamagedText(bool fileKept) {
  return std::string(
             "damaged or changed: its body does not begin with the bytes its header "
             "holds; nothing was written") +
         (fileKept ? " and the .VSX is kept" : "");
}

FileOutcome Refused(const std::string& shown, int code, const std::string& why) {
  PrintFileMessage(shown, why);
  return {code, {}};
}

namespace {

// Encrypt's name, or a stored extension for decrypt, makes a name that the
// folder cannot hold.
FileOutcome OverlongNameRefusal(const std::string& shown, const std::string& output) {
  return Refused(shown, kExitNameInUse, output + " is too long a name for its folder");
}

std::string Octal(mode_t bits) {
  // Four digits cover the permission and set-id bits, 07777 at most, and the zero padding keeps
  // the usual form: 0600 gives "0600", not "600".
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(bits));
  return text;
}

// "OUTPUT is already there" and, where it holds what this run would
// write, why it is not taken as this user's earlier work (`done`:
// "restored", "encrypted").
std::string AlreadyThere(const std::string& output, const EarlierOutputFacts& earlier,
                         const char* done) {
  // The two fragments frame the differing fact: OUTPUT is already there, holding what this run
  // writes, but with mode 0644, where this run gives 0600, so it is not taken as encrypted
  // already.
  const std::string notDone = std::string(", so it is not taken as ") + done + " already";
  const std::string same = ", holding what this run writes, but ";
  switch (earlier.verdict) {
    // Leaves out the fragment about equal contents, since for a link the verdict is told without
    // any claim about what it holds.
    case EarlierOutput::kLink:
      return output + " is already there as a symbolic link, which no run leaves" + notDone;
    case EarlierOutput::kOtherOwner:
      return output + " is already there" + same + "as another user's file (user " +
             std::to_string(earlier.owner) + ")" + notDone;
    case EarlierOutput::kHardLinked:
      return output + " is already there" + same + "with " + std::to_string(earlier.links) +
             " hard links, where a run leaves one" + notDone;
    case EarlierOutput::kOtherMode:
      return output + " is already there" + same + "with mode " + Octal(earlier.bits) +
             ", where this run gives " + Octal(earlier.wanted) + notDone;
    // Neither verdict gives a reason worth telling, so only the bare fact is reported.
    case EarlierOutput::kOwn:
    case EarlierOutput::kOther:
      break;
  }
  return output + " is already there";
}

}  // namespace

FileOutcome EncryptRefusal(const std::string& shown, EncryptResult result,
                           const std::string& output, const EarlierOutputFacts& earlier,
                           const std::string& wayOut) {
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
      // The character is written as its two UTF-8 bytes. A hex escape takes in every hex digit
      // after it, so the comma that ends it here matters: a letter from a to f in its place would
      // become part of the escape.
      return Refused(shown, kExitBadRecipient,
                     "your user name or the recipient's holds the character \xc2\xa2, which a "
                     ".VSX header cannot carry");
    case EncryptResult::kUnwritableExtension:
      return Refused(shown, kExitNotEncrypted,
                     "its extension holds a character that a .VSX header cannot carry");
    case EncryptResult::kNameInUse:
      // The way out is joined without a separator, so it must bring its own punctuation, as in ";
      // --keep-extension ...", or be empty.
      return Refused(shown, kExitNameInUse, AlreadyThere(output, earlier, "encrypted") + wayOut);
    case EncryptResult::kNameUnfit:
      return OverlongNameRefusal(shown, output);
  }
  return Refused(shown, kExitBadCommandLine, "no file given");
}

FileOutcome DecryptRefusal(const std::string& shown, DecryptResult result,
                           const std::string& output, bool force, bool replaceable,
                           const EarlierOutputFacts& earlier) {
  switch (result) {
    case DecryptResult::kDone:
      break;
    case DecryptResult::kNoPrivateKey:
      return Refused(shown, kExitNoPersonalKey,
                     "you have no key pair; a file sent to you opens only with the pair it was "
                     "sent to: put yours back with: vsx128 key restore -");
    case DecryptResult::kNoEncryptedFile:
      // An empty refusal gives the general sentence. A caller that knows the header's fault has to
      // report it before coming here.
      return Refused(shown, kExitNotEncrypted, NotEncryptedText({}));
    case DecryptResult::kKeysMismatch:
      return Refused(shown, kExitKeyMismatch,
                     "the keys are a mismatch: this file was encrypted to someone else's key");
    case DecryptResult::kDamaged:
      // The input on this path is a .VSX file, so the text can promise that it is kept.
      return Refused(shown, kExitDamagedFile, DamagedText(true));
    case DecryptResult::kNameInUse:
      // With force already given, or something there that is no plain file, advising --force would
      // send the user round in a circle. Only force false with replaceable true reaches the second
      // text, and the --force hint belongs to that branch alone, because + binds tighter than the
      // conditional.
      return Refused(shown, kExitNameInUse,
                     force || !replaceable
                         ? output + " is there and is not a file that may be replaced"
                         : AlreadyThere(output, earlier, "restored") + "; --force replaces it");
    case DecryptResult::kNameUnfit:
      return OverlongNameRefusal(shown, output);
  }
  // Reached for kDone, which prints nothing and counts as success, whereas EncryptRefusal answers
  // kDone with a command line error.
  return {kExitOk, {}};
}

}  // namespace vsx
