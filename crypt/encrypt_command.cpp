// Encrypt/Decrypt > Encrypt file to...: the working file becomes NAME.VSX
// for one associate of the address book. The screens that the core of
// crypt/core/encrypt_core.h draws through its hooks while it does the file
// work.

#include <cerrno>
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
#include "dos/run_time_error.h"
#include "keys/data/personal_data_file.h"
#include "keys/record_picker.h"
#include "state/main_screen_hooks.h"
#include "state/working_file.h"

namespace vsx {

namespace {

// Each refusal returns to the main screen; the caller then returns.
void Refuse(const EncryptOutcome& outcome) {
  switch (outcome.result) {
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
    case EncryptResult::kNameUnfit:
      // The screens have no box for it: the run-time error that making the
      // file would meet.
      FailFileOperation(ENAMETOOLONG, outcome.names.encrypted, FileAction::kWrite);
    case EncryptResult::kDone:
      break;
  }
  DrawMainScreen();
}

// The Encrypting File box, filled in as the core goes through its steps.
EncryptHooks DrawingHooks(const EncryptRecipient& recipient) {
  EncryptHooks hooks;
  hooks.named = [recipientName = recipient.userName](const EncryptNames& names) {
    DrawEncryptingBox();
    PlaceCursor(31, 6);
    Write(names.encrypted.dos.ForScreen());
    PlaceCursor(31, 7);
    Write(PathForScreen(names.found));
    PlaceCursor(21, 8);
    Write(recipientName);
  };
  // A missing personal data file ends the program before this, and before
  // any file is made.
  hooks.senderRead = [](const SenderData& sender) {
    PlaceCursor(21, 9);
    Write(sender.userName);
  };
  hooks.headerWritten = [](const EncryptedHeader& header) {
    PlaceCursor(27, 10);
    for (std::size_t i = 0; i < header.leadingCount; ++i) WriteInt(header.leadingBytes[i]);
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
  };
  // Only a byte that a frame will show is drawn.
  hooks.progress = {FrameDue, [](std::int64_t done, std::int64_t total) {
                      DrawProgress(done, total);
                      PresentIfDue();
                    }};
  return hooks;
}

}  // namespace

void EncryptFileCommand() {
  const int slot =
      RecordPicker("VSX 128:  Select a user to encrypt the current file to..."_cp,
                   "Select and highlight a user to encrypt to, then press return..."_cp,
                   "ENCRYPT FILE:  "_cp.str() + WorkingFile.file.dos.ForScreen());
  if (slot == 0) {
    DrawMainScreen();
    return;
  }
  DrawEncryptConfirmation();
  if (!IsYes(TakeKey())) {
    DrawMainScreen();
    return;
  }

  const EncryptRecipient recipient{PickerSlotName(slot), PickerSlotKey(slot)};
  const EncryptOutcome outcome = EncryptFile(WorkingFilePath(), recipient, DrawingHooks(recipient));
  // "done" is shown only for a file that is there, named complete and
  // synced.
  if (outcome.result != EncryptResult::kDone) return Refuse(outcome);

  SetTextColour(kWhite);
  PlaceCursor(12, 15);
  Write("--------->  FILE DONE ENCRYPTING.");
  PlaceCursor(12, 16);
  Write("            PRESS ANY KEY TO EXIT");
  DeclareFocus(12, 15);
  TakeKey();
  WorkingFile.file = outcome.names.encrypted;
  DrawMainScreen();
}

}  // namespace vsx
