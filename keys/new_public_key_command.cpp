#include "keys/new_public_key_command.h"

#include <string>
#include <string_view>

#include "console/colours.h"
#include "console/console.h"
#include "console/message_box.h"
#include "cp437/cp437.h"
#include "dos/random_source.h"
#include "keys/data/key_pair.h"
#include "keys/data/record_rules.h"
#include "keys/refusal_box.h"
#include "state/main_screen_hooks.h"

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

}  // namespace

void NewPublicKeyCommand() {
  RestoreMenuArea();
  SetTextColour(kWhite);
  SetBackground(kRed);
  DrawFocusedBox(20, 10, kWarning);
  const int answer = WaitAndReadKey();
  if (!IsYes(answer)) {
    DrawMainScreen();
    return;
  }

  std::string userName;
  for (;;) {
    DrawMainScreen();
    WriteRows(10, 8, kNameBox);
    PlaceCursor(28, 9);
    ReadLine(userName, kReadLineLimit, nullptr, FieldWidth(10, kNameBox1, 28));
    if (!CheckUserName(userName)) break;
    // A name that others could not store or encrypt to: retyped, or Esc
    // keeps the old pair.
    if (ShowRefusal(kBadUserNameBox) == kKeyEsc) {
      DrawMainScreen();
      return;
    }
  }
  PlaceCursor(12, 10);
  SetTextColour(kBlinkingWhite);
  SetBackground(kBlue);
  Write("Generating New Public Key... please wait");
  DeclareFocus(12, 10);

  // The pause before each digit is kept for its look.
  MakeNewKeyPair(userName, [](int digitNumber) { Delay(RandomBelow(41 + 3 * digitNumber)); });
  PersonalDataChanged();

  DrawMainScreen();
}

}  // namespace vsx
