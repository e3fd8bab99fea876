// Encrypt/Decrypt > Encrypt file to...: the working file becomes NAME.VSX
// for one associate of the address book. The screens around the steps of
// crypt/core/encrypt_core.h, which do the file work.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "console/colours.h"
#include "console/console.h"
#include "console/message_box.h"
#include "cp437/cp437.h"
#include "crypt/core/encrypt_core.h"
#include "crypt/crypt_commands.h"
#include "crypt/encrypt_screens.h"
#include "dos/host_names.h"
#include "keys/data/personal_data_file.h"
#include "keys/record_picker.h"
#include "state/main_screen_hooks.h"
#include "state/working_file.h"

namespace vsx {

namespace {

// Each refusal returns to the main screen; the caller then returns.
void Refuse(EncryptResult refusal) {
  switch (refusal) {
    case EncryptResult::kAlreadyEncrypted:
      ShowAlreadyEncryptedBox();
      break;
    case EncryptResult::kNoOpenFile:
      ShowNoOpenFileBox();
      break;
    case EncryptResult::kBadRecipientKey:
      ShowRecipientKeyBox();
      break;
    case EncryptResult::kUnwritableName:
      ShowUnwritableNameBox();
      break;
    case EncryptResult::kUnwritableExtension:
      ShowUnwritableExtensionBox();
      break;
    case EncryptResult::kNameInUse:
      ShowNameInUseBox();
      break;
    case EncryptResult::kDone:
      break;
  }
  DrawMainScreen();
}

}  // namespace

void EncryptFileCommand() {
  const int slot =
      RecordPicker("VSX 128:  Select a user to encrypt the current file to..."_cp,
                   "Select and highlight a user to encrypt to, then press return..."_cp,
                   "ENCRYPT FILE:  "_cp.str() + PathForScreen(WorkingFile.name));
  if (slot == 0) {
    DrawMainScreen();
    return;
  }
  DrawEncryptConfirmation();
  if (!IsYes(TakeKey())) {
    DrawMainScreen();
    return;
  }

  const std::optional<std::string> sourceName = WorkingFileName();
  if (const EncryptResult refusal = CheckSourceName(sourceName); refusal != EncryptResult::kDone) {
    return Refuse(refusal);
  }

  DrawEncryptingBox();
  const EncryptNames names = EncryptNamesFor(*sourceName);
  const EncryptRecipient recipient{PickerSlotName(slot), PickerSlotKey(slot)};
  PlaceCursor(31, 6);
  Write(PathForScreen(names.encrypted));
  PlaceCursor(31, 7);
  Write(PathForScreen(names.found));
  PlaceCursor(21, 8);
  Write(recipient.userName);

  // A missing personal data file ends the program here, before any file
  // is made.
  const SenderData sender = ReadSenderData();
  PlaceCursor(21, 9);
  Write(sender.userName);

  if (const EncryptResult refusal = CheckEncryption(names, recipient, sender);
      refusal != EncryptResult::kDone) {
    return Refuse(refusal);
  }
  std::optional<Encryption> run = OpenEncryption(names, recipient, sender);
  if (!run) return Refuse(EncryptResult::kNameInUse);

  WriteHeader(*run);
  PlaceCursor(27, 10);
  for (std::size_t i = 0; i < run->header.leadingCount; ++i) WriteInt(run->header.leadingBytes[i]);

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
  // Only a byte that a frame will show is drawn.
  EncryptBody(*run, {FrameDue, [](std::int64_t done, std::int64_t total) {
                       DrawProgress(done, total);
                       PresentIfDue();
                     }});
  // Named only now, complete and synced: "done" is never shown for a file
  // that is not there.
  FinishEncryption(*run);

  SetTextColour(kWhite);
  PlaceCursor(12, 15);
  Write("--------->  FILE DONE ENCRYPTING.");
  PlaceCursor(12, 16);
  Write("            PRESS ANY KEY TO EXIT");
  TakeKey();
  WorkingFile.name = names.encrypted;
  DrawMainScreen();
}

}  // namespace vsx
