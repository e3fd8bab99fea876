// Encrypt/Decrypt > Decrypt file from...: checks the open file's recipient
// key against the user's own, decrypts the body while the monitor runs and
// gives the result the encrypted file's name with the stored extension.
//
// Nothing is lost on any way out: the body goes into a new file without a
// name, which takes its name (replacing a file only after the user said Y)
// and is synced with its folder before the encrypted file is erased.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/colours.h"
#include "console/console.h"
#include "console/main_screen_hooks.h"
#include "crypt/crypt_commands.h"
#include "crypt/decrypt_monitor.h"
#include "crypt/format/body_transform.h"
#include "crypt/format/encrypted_header.h"
#include "dos/cp437.h"
#include "dos/dos_file.h"
#include "dos/dos_path.h"
#include "dos/working_file.h"
#include "keys/data/key_derivation.h"
#include "keys/data/private_key_file.h"

namespace vsx {
namespace {

// Large enough that reading and writing cost few system calls and the
// monitor looks at the clock once a block; small enough for the memory
// bound.
constexpr std::size_t kBlockSize = 1024 * 1024;
// The decrypted file is the plain text of a message sent to this user
// alone.
constexpr mode_t kOutputMode = 0600;
constexpr std::size_t kTypedNameLength = 255;

void ShowNoPrivateKey() {
  SetTextColour(kWhite);
  SetBackground(kRed);
  WriteRows(10, 8,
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
  WriteRows(20, 10,
            {"╔════ ERROR: ════════════════╗"_cp, "║ No encrypted file is open! ║"_cp,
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
  for (std::size_t half = 0; half < 2; ++half) {
    PlaceCursor(10, row + static_cast<int>(half));
    for (std::size_t cell = half * 32; cell < half * 32 + 32; ++cell) {
      WriteChar(key[cell] == 1 ? '1' : '0');
    }
  }
}

void ShowHeader(const EncryptedHeader& header) {
  SetBackground(kBlue);
  WriteLabel(3, 9, "File:  ");
  Write(WorkingFile.name);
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

// The open encrypted file, read up to its first body byte.
struct EncryptedSource {
  InputFile file;
  EncryptedHeader header;
  std::int64_t bodyStart = 0;
};

// The stored extension is appended to a path, so a forged one must not name
// another folder: only what a file name's extension can be is taken.
bool IsPlainExtension(std::string_view extension) {
  if (extension.empty()) return true;
  return extension.front() == '.' &&
         extension.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

std::optional<EncryptedSource> OpenEncryptedFile() {
  EncryptedSource source{InputFile::Open(WorkingFile.name), {}, 0};
  const HeaderResult result = ReadEncryptedHeader(
      [&source] {
        ++source.bodyStart;
        return source.file.ReadByte();
      },
      source.header);
  if (result != HeaderResult::kOk || !IsPlainExtension(source.header.sourceExtension)) {
    return std::nullopt;
  }
  return source;
}

// Decodes the body from `source.file`, which stands at its first body byte,
// into a new file for `outputName`. With `show` the monitor gets every byte.
OutputFile DecryptBody(EncryptedSource& source, std::string_view outputName, bool show) {
  OutputFile out = OutputFile::Create(outputName, kOutputMode);
  const std::int64_t fileSize = source.file.Length();
  BodyTransform transform(source.header.recipientKey);
  std::vector<std::uint8_t> encrypted(kBlockSize);
  std::vector<std::uint8_t> decrypted(kBlockSize);
  std::int64_t done = 0;
  if (show) StartBody();
  for (;;) {
    const std::size_t count = source.file.Read(encrypted);
    if (count == 0) break;
    const std::span<const std::uint8_t> in(encrypted.data(), count);
    const std::span<std::uint8_t> plain(decrypted.data(), count);
    std::copy(in.begin(), in.end(), plain.begin());
    transform.DecodeBlock(plain);
    out.Write(std::span<const std::uint8_t>(plain));
    done += static_cast<std::int64_t>(count);
    if (show) ShowBytes(in, plain, done, fileSize);
    // The encrypted file is erased once its body is safe; letting its pages
    // go while the disk is busy writing makes that erase cheap.
    source.file.ForgetReadBytes();
  }
  if (show) ShowFinished();
  return out;
}

// Back to the first body byte, for a second decoding.
void RewindToBody(EncryptedSource& source) {
  source.file.Rewind();
  for (std::int64_t i = 0; i < source.bodyStart; ++i) source.file.ReadByte();
}

bool HasDirectoryOrDrive(std::string_view path) {
  return !SplitPath(path).directory.empty() || (path.size() >= 2 && path[1] == ':');
}

// A name the user typed: a bare name lies beside the encrypted file.
std::string AskForName(const std::string& encryptedDirectory) {
  for (;;) {
    SetTextColour(kWhite);
    SetBackground(kRed);
    WriteRows(20, 16,
              {"╔════ SAVE FILE AS ════════════════════════════╗"_cp,
               "║ drive:\\path\\file:                            ║"_cp,
               "╚══════════════════════════════════════════════╝"_cp});
    PlaceCursor(41, 17);
    std::string typed;
    ReadLine(typed, kTypedNameLength);
    if (typed.empty()) continue;
    return HasDirectoryOrDrive(typed) ? typed : encryptedDirectory + typed;
  }
}

// One key, an extended key's scan code included.
int ReadAnswer() {
  const int key = WaitAndReadKey();
  if (key == 0) ReadKey();
  return key;
}

struct OutputChoice {
  std::string name;
  NameRule rule;
};

// Asks until the name is free, or names a file (not the encrypted file
// itself) that the user agreed to replace.
OutputChoice ChooseOutputName(std::string name, const std::string& encryptedDirectory,
                              const FileIdentity& encryptedIdentity) {
  for (;;) {
    // A link that leads nowhere is a name in use too: naming the new file
    // could not take it, and replacing it is not what the question asks.
    if (!NameTaken(name)) return {name, NameRule::kNew};
    const std::optional<FileIdentity> existing = IdentityOf(name);
    SetTextColour(kWhite);
    SetBackground(kRed);
    WriteRows(10, 10,
              {"╔════ QUESTION ════════════════╗"_cp, "║    The original file name:   ║"_cp,
               "║                              ║"_cp, "║  exists.  Overwrite (Y/N) ?  ║"_cp,
               "╚══════════════════════════════╝"_cp});
    const PathParts parts = SplitPath(name);
    WriteAt(20, 12, parts.baseName + parts.extension);
    const int key = ReadAnswer();
    const bool replaceable = FileExists(name) && existing && *existing != encryptedIdentity;
    if ((key == 'Y' || key == 'y') && replaceable) return {name, NameRule::kReplace};
    name = AskForName(encryptedDirectory);
  }
}

// Shows the box before `erased` is closed: closing a large erased file
// gives its blocks back, which can take a while, and the user can read the
// news meanwhile.
void ShowCompleted(std::optional<EncryptedSource>& erased) {
  SetTextColour(kWhite);
  SetBackground(kRed);
  WriteRows(20, 10,
            {"╔═════ Done! ════════════════╗"_cp, "║  Decryption is completed!  ║"_cp,
             "╟────────────────────────────╢"_cp, "║       PRESS ANY KEY        ║"_cp,
             "╚════════════════════════════╝"_cp});
  Present();
  erased.reset();
  WaitForKey();
}

void RunDecrypt() {
  if (!FileExists(kPrivateKeyPath)) {
    ShowNoPrivateKey();
    return;
  }
  const KeyBits ownPublicKey = UndoKeyDerivation(ReadPrivateKeyFile());
  DrawDecryptScreen();
  if (WorkingFile.name == "none") {
    ShowNoEncryptedFile();
    return;
  }
  std::optional<EncryptedSource> source = OpenEncryptedFile();
  if (!source) {
    ShowNoEncryptedFile();
    return;
  }
  ShowHeader(source->header);
  const bool keysMatch = source->header.recipientKey == ownPublicKey;
  AnimateKeyCheck(keysMatch);
  if (!keysMatch) return;

  const PathParts encryptedParts = SplitPath(WorkingFile.name);
  const std::string firstName =
      encryptedParts.directory + encryptedParts.baseName + source->header.sourceExtension;
  std::optional<OutputFile> output = DecryptBody(*source, firstName, true);

  const OutputChoice choice =
      ChooseOutputName(firstName, encryptedParts.directory, source->file.Identity());
  if (choice.name != firstName && !output->Retarget(choice.name)) {
    // The new file was made in the first name's folder and cannot be named
    // in another one: decoding again puts it where the chosen name lies.
    output.reset();
    RewindToBody(*source);
    output = DecryptBody(*source, choice.name, false);
  }
  if (choice.rule == NameRule::kReplace) CheckReplaceable(choice.name);
  output->Commit(choice.rule);
  output.reset();
  EraseFile(WorkingFile.name);
  WorkingFile.name = choice.name;
  ShowCompleted(source);
}

}  // namespace

void DecryptFileCommand() {
  RunDecrypt();
  DrawMainScreen();
}

}  // namespace vsx
