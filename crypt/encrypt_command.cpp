// Encrypt/Decrypt > Encrypt file to...: the working file becomes NAME.VSX
// for one associate of the address book.
//
// The source is only ever read. The encrypted file is made complete as a
// new file without a name beside its target, synced, and only then named,
// never in place of an existing file; any failure on the way leaves the
// folder as it was.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "console/colours.h"
#include "console/console.h"
#include "console/main_screen_hooks.h"
#include "crypt/crypt_commands.h"
#include "crypt/encrypt_screens.h"
#include "crypt/format/body_transform.h"
#include "crypt/format/encrypted_header.h"
#include "dos/cp437.h"
#include "dos/dos_file.h"
#include "dos/dos_path.h"
#include "dos/run_time_error.h"
#include "dos/working_file.h"
#include "keys/data/personal_data_file.h"
#include "keys/record_picker.h"

namespace vsx {

namespace {

// A block that stays in the processor's cache while it is read, encoded
// and handed on; measured faster than blocks of a few MiB, which make each
// of those steps go to main memory.
constexpr std::size_t kBodyBlockSize = 64 * 1024;

// The recipient's key from its 64 characters, or nothing when any of them
// is not a digit 0 or 1 (blanks of a short key or an empty slot included).
std::optional<KeyBits> RecipientKeyFrom(std::string_view digits) {
  if (digits.size() != kPickerKeyLength) return std::nullopt;
  KeyBits key{};
  for (std::size_t i = 0; i < key.size(); ++i) {
    if (digits[i] != '0' && digits[i] != '1') return std::nullopt;
    key[i] = static_cast<std::uint8_t>(digits[i] - '0');
  }
  return key;
}

// Each refusal returns to the main screen; the caller then returns.
void Refuse(void (*showBox)()) {
  showBox();
  DrawMainScreen();
}

// Encodes the source from its first byte into `out`. The progress line is
// kept for every byte, but only a byte that a frame will show is drawn; all
// others go through in whole blocks.
void EncryptBody(InputFile& source, OutputFile& out, const KeyBits& recipientKey) {
  const std::int64_t total = source.Length();
  BodyTransform transform(recipientKey);
  const std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[kBodyBlockSize]);
  std::int64_t done = 0;
  for (;;) {
    const std::size_t got = source.Read(std::span(block.get(), kBodyBlockSize));
    if (got == 0) break;
    const std::span<std::uint8_t> bytes(block.get(), got);
    std::size_t at = 0;
    while (at < got) {
      if (FrameDue()) {
        bytes[at] = transform.Encode(bytes[at]);
        ++at;
        ++done;
        DrawProgress(done, total);
        PresentIfDue();
      } else {
        transform.EncodeBlock(bytes.subspan(at));
        done += static_cast<std::int64_t>(got - at);
        at = got;
      }
    }
    out.Write(std::span<const std::uint8_t>(bytes));
  }
  if (done > 0) DrawProgress(done, total);
}

}  // namespace

void EncryptFileCommand() {
  const int slot =
      RecordPicker("VSX 128:  Select a user to encrypt the current file to..."_cp,
                   "Select and highlight a user to encrypt to, then press return..."_cp,
                   "ENCRYPT FILE:  "_cp.str() + WorkingFile.name);
  if (slot == 0) {
    DrawMainScreen();
    return;
  }
  DrawEncryptConfirmation();
  const int answer = TakeKey();
  if (answer != 'Y' && answer != 'y') {
    DrawMainScreen();
    return;
  }

  const std::string ownExtension = SplitPath(WorkingFile.name).extension;
  if (ownExtension == ".VSX" || ownExtension == ".vsx") return Refuse(ShowAlreadyEncryptedBox);
  if (WorkingFile.name == "none") return Refuse(ShowNoOpenFileBox);

  DrawEncryptingBox();
  const std::string found = FileExists(WorkingFile.name) ? WorkingFile.name : std::string();
  const PathParts parts = SplitPath(found);
  const std::string encryptedName = parts.directory + parts.baseName + ".VSX";
  const std::string recipientName = PickerSlotName(slot);
  PlaceCursor(31, 6);
  Write(encryptedName);
  PlaceCursor(31, 7);
  Write(found);
  PlaceCursor(21, 8);
  Write(recipientName);

  // A missing personal data file ends the program here, before any file
  // is made.
  const SenderData sender = ReadSenderData();
  PlaceCursor(21, 9);
  Write(sender.userName);

  const std::optional<KeyBits> recipientKey = RecipientKeyFrom(PickerSlotKey(slot));
  if (!recipientKey) return Refuse(ShowRecipientKeyBox);
  if (!NameFieldWritable(recipientName) || !NameFieldWritable(sender.userName)) {
    return Refuse(ShowUnwritableNameBox);
  }
  if (!ExtensionFieldWritable(parts.extension)) return Refuse(ShowUnwritableExtensionBox);
  if (NameTaken(encryptedName)) return Refuse(ShowNameInUseBox);

  // Only a regular file is found; opening anything else (a pipe) could
  // wait for ever.
  if (found.empty()) FailWithCode(kDosFileNotFound, WorkingFile.name);
  InputFile source = InputFile::Open(WorkingFile.name);
  if (!source.IsRegular()) FailWithCode(kDosAccessDenied, WorkingFile.name);
  // Only a change of the folder since the test above can make the source
  // its own output; it is refused all the same.
  if (IdentityOf(encryptedName) == source.Identity()) return Refuse(ShowNameInUseBox);
  OutputFile out = OutputFile::Create(encryptedName);

  EncryptedHeader header;
  header.recipientName = recipientName;
  header.senderName = sender.userName;
  header.senderKey = sender.publicKey;
  header.recipientKey = *recipientKey;
  header.sourceExtension = parts.extension;
  header.leadingCount = 0;
  PlaceCursor(27, 10);
  while (header.leadingCount < kLeadingByteCount) {
    const int b = source.ReadByte();
    if (b < 0) break;
    header.leadingBytes[header.leadingCount++] = static_cast<std::uint8_t>(b);
    WriteInt(b);
  }
  source.Rewind();
  std::string headerBytes;
  WriteEncryptedHeader(headerBytes, header);
  out.Write(headerBytes);

  SetTextColour(kWhite);
  PlaceCursor(12, 12);
  Write("Encryption Header Written.");
  ToneOn(600);
  Delay(40);
  ToneOff();
  PlaceCursor(12, 13);
  Write("Encrypting file...");
  for (const int hertz : {500, 600, 700}) {
    ToneOn(hertz);
    Delay(20);
  }
  ToneOff();

  DrawProgressStart();
  PresentIfDue();
  EncryptBody(source, out, *recipientKey);
  // Named only now, complete and synced: "done" is never shown for a file
  // that is not there.
  out.Commit(NameRule::kNew);

  SetTextColour(kWhite);
  PlaceCursor(12, 15);
  Write("--------->  FILE DONE ENCRYPTING.");
  PlaceCursor(12, 16);
  Write("            PRESS ANY KEY TO EXIT");
  TakeKey();
  WorkingFile.name = encryptedName;
  DrawMainScreen();
}

}  // namespace vsx
