// Encrypt/Decrypt > Decrypt file from...: checks the open file's recipient
// key against the user's own, decrypts the body while the monitor runs and
// gives the result the encrypted file's name with the stored extension.
//
// The screens that the core of crypt/core/decrypt_core.h draws through its
// hooks while it does the file work; a file is replaced only after the
// user said Y.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "console/colours.h"
#include "console/console.h"
#include "console/message_box.h"
#include "cp437/cp437.h"
#include "crypt/core/decrypt_core.h"
#include "crypt/crypt_commands.h"
#include "crypt/decrypt_monitor.h"
#include "dos/dos_path.h"
#include "dos/host_names.h"
#include "dos/typed_paths.h"
#include "state/main_screen_hooks.h"
#include "state/working_file.h"

namespace vsx {
namespace {

void ShowNoPrivateKey() {
  SetTextColour(kWhite);
  SetBackground(kRed);
  DrawFocusedBox(10, 8,
                 {"╔════ ERROR: ═══════════════════════════════════╗"_cp,
                  "║ There was an error locating your private key. ║"_cp,
                  "║ You must create a new public key from the file║"_cp,
                  "║ menu.  Your old key will be erased.  Any files║"_cp,
                  "║ sent to you under your old key will not be    ║"_cp,
                  "║ accessable under your new key.                ║"_cp,
                  "╟───────────────────────────────────────────────╢"_cp,
                  "║                 PRESS ANY KEY                 ║"_cp,
                  "╚═══════════════════════════════════════════════╝"_cp});
  WaitForKey();
}

void DrawDecryptScreen() {
  SetBackground(kBlack);
  ClearScreen();
  SetTextColour(kWhite);
  SetBackground(kRed);
  WriteFullRow(1, "VSX:  Decrypt File");
  SetBackground(kBlue);
  constexpr auto kEmptyUpper =
      "║                                                             ║                ║"_cp;
  constexpr auto kEmptyData =
      "║                                     │                                        ║"_cp;
  WriteRows(
      1, 2,
      {"╔════════ Security Status ════════════════════════════════════╦══ Tell-Tales ══╗"_cp,
       "║                                                             ║ Good data:     ║"_cp,
       "║                                                             ║ Bad data :     ║"_cp,
       "║                                                             ║ Error    :     ║"_cp,
       "║                                                             ║ Suspect  :     ║"_cp,
       kEmptyUpper,
       "╟──────── File Information ───────────────────────────────────╫── Progress ────╢"_cp,
       kEmptyUpper,
       kEmptyUpper,
       kEmptyUpper,
       kEmptyUpper,
       "╟──────── Key data ───────────────────────────────────────────╢                ║"_cp,
       kEmptyUpper,
       kEmptyUpper,
       kEmptyUpper,
       kEmptyUpper,
       "╠═══════ Encrypted data ══════════════╤═══════ Decrypted data═╩════════════════╣"_cp,
       kEmptyData,
       kEmptyData,
       kEmptyData,
       kEmptyData,
       "╚═════════════════════════════════════╧════════════════════════════════════════╝"_cp});
  SetTextColour(kYellow);
  SetBackground(kRed);
  WriteFullRow(24, "STATUS:  File being decrypted.");
  SetTextColour(kLightGrey);
}

void ShowNoEncryptedFile() {
  SetTextColour(kWhite);
  SetBackground(kRed);
  DrawFocusedBox(20, 10,
                 {"╔════ ERROR: ════════════════╗"_cp, "║ No encrypted file is open! ║"_cp,
                  "╟────────────────────────────╢"_cp, "║        PRESS ANY KEY       ║"_cp,
                  "╚════════════════════════════╝"_cp});
  WaitForKey();
}

// The body does not begin with the bytes the header holds: the file was
// damaged or changed since it was made. It is kept as it is.
void ShowDamagedFile() {
  SetTextColour(kWhite);
  SetBackground(kRed);
  DrawFocusedBox(20, 10,
                 {"╔════ ERROR: ════════════════╗"_cp, "║ The encrypted file is      ║"_cp,
                  "║ damaged or was changed!    ║"_cp, "║ It is kept, not decrypted. ║"_cp,
                  "╟────────────────────────────╢"_cp, "║        PRESS ANY KEY       ║"_cp,
                  "╚════════════════════════════╝"_cp});
  WaitForKey();
}

void WriteLabel(int column, int row, std::string_view label) {
  SetTextColour(kYellow);
  WriteAt(column, row, label);
  SetTextColour(kLightGrey);
}

// Cells 1 to 32 on `row`, 33 to 64 on the next, from column 10.
void WriteKey(int row, const KeyBits& key) {
  const std::string digits = KeyDigits(key);
  WriteAt(10, row, std::string_view(digits).substr(0, 32));
  WriteAt(10, row + 1, std::string_view(digits).substr(32));
}

void ShowHeader(const EncryptedHeader& header) {
  SetBackground(kBlue);
  WriteLabel(3, 9, "File:  ");
  Write(WorkingFile.file.dos.ForScreen());
  WriteAt(3, 10, "VSX Encrypted File Suspected.");
  WriteLabel(3, 11, "To  :  ");
  Write(header.recipientName);
  WriteLabel(3, 12, "From:  ");
  Write(header.senderName);
  WriteLabel(3, 14, "From:  ");
  WriteKey(14, header.senderKey);
  WriteLabel(3, 16, "To  :  ");
  WriteKey(16, header.recipientKey);
}

bool HasDirectoryOrDrive(std::string_view path) {
  return !SplitPath(path).directory.empty() || (path.size() >= 2 && path[1] == ':');
}

// A name the user typed, found as it is typed: a bare name lies beside the
// encrypted file.
ResolvedPath AskForName(const std::string& encryptedDirectory) {
  for (;;) {
    SetTextColour(kWhite);
    SetBackground(kRed);
    constexpr auto kFieldRow = "║ drive:\\path\\file:                            ║"_cp;
    WriteRows(20, 16,
              {"╔════ SAVE FILE AS ════════════════════════════╗"_cp, kFieldRow,
               "╚══════════════════════════════════════════════╝"_cp});
    PlaceCursor(41, 17);
    std::string typed;
    ReadLine(typed, kReadLineLimit, CompletePath, FieldWidth(20, kFieldRow, 41));
    typed = ExpandHome(typed);
    if (typed.empty()) continue;
    return Resolve(HasDirectoryOrDrive(typed) ? typed : encryptedDirectory + typed);
  }
}

// The overwrite question for a name that something holds.
bool AskToOverwrite(const std::string& name) {
  SetTextColour(kWhite);
  SetBackground(kRed);
  DrawFocusedBox(10, 10,
                 {"╔════ QUESTION ════════════════╗"_cp, "║    The original file name:   ║"_cp,
                  "║                              ║"_cp, "║  exists.  Overwrite (Y/N) ?  ║"_cp,
                  "╚══════════════════════════════╝"_cp});
  const PathParts parts = SplitPath(name);
  WriteAt(20, 12, PathForScreen(parts.baseName + parts.extension));
  return IsYes(TakeKey());
}

void ShowCompleted() {
  SetTextColour(kWhite);
  SetBackground(kRed);
  DrawFocusedBox(20, 10,
                 {"╔═════ Done! ════════════════╗"_cp, "║  Decryption is completed!  ║"_cp,
                  "╟────────────────────────────╢"_cp, "║       PRESS ANY KEY        ║"_cp,
                  "╚════════════════════════════╝"_cp});
  Present();
}

void RunDecrypt() {
  const std::string encryptedDirectory = SplitPath(WorkingFile.file.dos.Held()).directory;
  DecryptMonitor monitor;
  DecryptHooks hooks;
  hooks.keyFound = DrawDecryptScreen;
  hooks.headerRead = ShowHeader;
  hooks.keysChecked = [&monitor](bool keysMatch) {
    AnimateKeyCheck(keysMatch);
    if (keysMatch) monitor.StartBody();
  };
  hooks.seen = [&monitor](std::span<const std::uint8_t> encrypted,
                          std::span<const std::uint8_t> decrypted, std::int64_t bytesDone,
                          std::int64_t fileSize) {
    monitor.ShowBytes(encrypted, decrypted, bytesDone, fileSize);
  };
  hooks.bodyDecoded = [&monitor] { monitor.ShowFinished(); };
  // A name the file system cannot give goes straight to the name box; a
  // taken one is asked about first, and replaced only after a Y, never the
  // encrypted file itself.
  const DecryptPolicy policy{
      .naming = {AskToOverwrite, [&encryptedDirectory] { return AskForName(encryptedDirectory); }}};
  // The box is shown before the erased file is closed; it names no file.
  hooks.finished = [](const std::string&) { ShowCompleted(); };
  const DecryptOutcome outcome =
      DecryptFile(WorkingFilePath(), AfterDecryption::kEraseEncrypted, policy, hooks);
  switch (outcome.result) {
    case DecryptResult::kDone:
      WorkingFile.file = outcome.outputName;
      WaitForKey();
      break;
    case DecryptResult::kNoPrivateKey:
      ShowNoPrivateKey();
      break;
    case DecryptResult::kNoEncryptedFile:
      ShowNoEncryptedFile();
      break;
    case DecryptResult::kDamaged:
      ShowDamagedFile();
      break;
    case DecryptResult::kKeysMismatch:  // the key check showed it
    case DecryptResult::kNameInUse:     // the user is asked until a name is settled
    case DecryptResult::kNameUnfit:
      break;
  }
}

}  // namespace

void DecryptFileCommand() {
  RunDecrypt();
  DrawMainScreen();
}

}  // namespace vsx
