#include "keys/new_public_key_command.h"

#include <random>
#include <string>
#include <string_view>

#include "console/colours.h"
#include "console/console.h"
#include "console/main_screen_hooks.h"
#include "dos/cp437.h"
#include "dos/dos_file.h"
#include "keys/data/key_derivation.h"
#include "keys/data/personal_data_file.h"
#include "keys/data/private_key_file.h"

namespace vsx {
namespace {

constexpr int kBlinkingWhite = kBlink + kWhite;

constexpr auto kWarning0 = "╔═════ Generate New Public Key ═══════╗"_cp;
constexpr auto kWarning1 = "║ This function will generate a new   ║"_cp;
constexpr auto kWarning2 = "║ personal public key.  Your old key  ║"_cp;
constexpr auto kWarning3 = "║ will be deleted, and you will no    ║"_cp;
constexpr auto kWarning4 = "║ longer be able to decode files that ║"_cp;
constexpr auto kWarning5 = "║ were encoded to you under the old   ║"_cp;
constexpr auto kWarning6 = "║ key.  Press Y to continue or N to   ║"_cp;
constexpr auto kWarning7 = "║ cancel.       (Y/N)                 ║"_cp;
constexpr auto kWarning8 = "╚═════════════════════════════════════╝"_cp;
constexpr std::string_view kWarning[] = {kWarning0, kWarning1, kWarning2, kWarning3, kWarning4,
                                         kWarning5, kWarning6, kWarning7, kWarning8};

constexpr auto kNameBox0 = "╔═════════════ New Personal Data ══════════════╗"_cp;
constexpr auto kNameBox1 = "║ New User Name:                               ║"_cp;
constexpr auto kNameBox2 = "║                                              ║"_cp;
constexpr auto kNameBox3 = "╚══════════════════════════════════════════════╝"_cp;
constexpr std::string_view kNameBox[] = {kNameBox0, kNameBox1, kNameBox2, kNameBox3};

// The digits come from the operating system's random source: a generator
// seeded from the clock would make keys that others can guess and that two
// users can share. The pause before each digit is kept for its look.
KeyBits GeneratePublicKey(OutputFile& personalData) {
  std::random_device source;
  KeyBits key;
  for (std::size_t i = 0; i < key.size(); ++i) {
    const int digitNumber = static_cast<int>(i) + 1;
    Delay(std::uniform_int_distribution<int>(0, 40 + 3 * digitNumber)(source));
    key[i] = static_cast<std::uint8_t>(std::uniform_int_distribution<int>(0, 1)(source));
    WritePublicKeyDigit(personalData, i, key[i]);
  }
  return key;
}

}  // namespace

void NewPublicKeyCommand() {
  RestoreMenuArea();
  SetTextColour(kWhite);
  SetBackground(kRed);
  WriteRows(20, 10, kWarning);
  const int answer = WaitAndReadKey();
  if (answer != 'Y' && answer != 'y') {
    DrawMainScreen();
    return;
  }

  DrawMainScreen();
  WriteRows(10, 8, kNameBox);
  PlaceCursor(28, 9);
  std::string userName;
  ReadLine(userName, 255);
  PlaceCursor(12, 10);
  SetTextColour(kBlinkingWhite);
  SetBackground(kBlue);
  Write("Generating New Public Key... please wait");

  // Both files are made complete under fresh names before either is
  // replaced, the private key first: a failure on the way leaves the old
  // pair as it was. The folders are synced only after both renames, so that
  // nothing but the second rename itself can come between them.
  CheckReplaceable(kPersonalDataPath);
  OutputFile personalData = StartPersonalDataFile(userName);
  const KeyBits publicKey = GeneratePublicKey(personalData);
  OutputFile privateKey = CreatePrivateKeyFile(DerivePrivateKey(publicKey));
  personalData.Stage();
  privateKey.Stage();
  privateKey.Publish(NameRule::kReplace, OutputFile::FolderSync::kLater);
  personalData.Publish(NameRule::kReplace, OutputFile::FolderSync::kLater);
  privateKey.SyncTargetFolder();
  personalData.SyncTargetFolder();

  DrawMainScreen();
}

}  // namespace vsx
