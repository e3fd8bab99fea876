#include "keys/refusal_box.h"

#include "console/colours.h"
#include "console/console.h"
#include "console/message_box.h"
#include "cp437/cp437.h"

namespace vsx {
namespace {

// As the tone of a file that is not found.
constexpr int kRefusalHertz = 700;
constexpr int kRefusalMilliseconds = 200;

// Red, so titled as the red error boxes of the encrypt command are.
constexpr auto kTop = "╔════ ERROR ══════════════════════╗"_cp;
constexpr auto kRule = "╟─────────────────────────────────╢"_cp;
constexpr auto kBottom = "╚═════════════════════════════════╝"_cp;
constexpr auto kRetry = "║ ESC = CANCEL  ANY KEY = RETYPE  ║"_cp;
constexpr auto kAnyKey = "║          PRESS ANY KEY          ║"_cp;

constexpr auto kName1 = "║      Error in user name!        ║"_cp;
constexpr auto kName2 = "║   Must be 1 to 20 characters,   ║"_cp;
// Only what can be typed is named: control characters never reach the line.
constexpr auto kName3 = "║   not all blanks, no ¢ sign!    ║"_cp;

// Add a record takes an associate's key, not yet a recipient's.
constexpr auto kKey1 = "║ Error in associate's public key!║"_cp;
constexpr auto kKey2 = "║   Must only contain 1s and 0s   ║"_cp;
constexpr auto kKey3 = "║   and must be 64 digits long!   ║"_cp;

constexpr auto kFull1 = "║   The address book is full!     ║"_cp;
constexpr auto kFull2 = "║  200 records are the most it    ║"_cp;
constexpr auto kFull3 = "║  holds: delete a record first.  ║"_cp;

constexpr auto kGone1 = "║  That record is gone: another   ║"_cp;
constexpr auto kGone2 = "║  program changed the book. No   ║"_cp;
constexpr auto kGone3 = "║  record was deleted.            ║"_cp;

// Add a record: the book's readers stop inside a record, so one added
// after it would not read back; or it did not read back once written.
constexpr auto kUnfinished1 = "║ The address book ends inside a  ║"_cp;
constexpr auto kUnfinished2 = "║ record. Mend it first: vsx128   ║"_cp;
constexpr auto kUnfinished3 = "║ book check names the line.      ║"_cp;
constexpr auto kNotReadBack1 = "║ Written, but the address book   ║"_cp;
constexpr auto kNotReadBack2 = "║ does not read back with it:     ║"_cp;
constexpr auto kNotReadBack3 = "║ see vsx128 book check.          ║"_cp;

static_assert(kUnfinished1.size() == kTop.size() && kUnfinished2.size() == kTop.size() &&
              kUnfinished3.size() == kTop.size() && kNotReadBack1.size() == kTop.size() &&
              kNotReadBack2.size() == kTop.size() && kNotReadBack3.size() == kTop.size());
static_assert(kGone1.size() == kTop.size() && kGone2.size() == kTop.size() &&
              kGone3.size() == kTop.size());
static_assert(kTop.size() == kRule.size() && kTop.size() == kBottom.size() &&
              kTop.size() == kRetry.size() && kTop.size() == kName3.size() &&
              kTop.size() == kFull3.size() && kTop.size() == kKey1.size() &&
              kTop.size() == kName1.size() && kTop.size() == kKey2.size());

}  // namespace

const std::string_view kBadUserNameBox[7] = {kTop, kName1, kName2, kName3, kRule, kRetry, kBottom};
const std::string_view kBadPublicKeyBox[7] = {kTop, kKey1, kKey2, kKey3, kRule, kRetry, kBottom};
const std::string_view kBookFullBox[7] = {kTop, kFull1, kFull2, kFull3, kRule, kAnyKey, kBottom};
const std::string_view kUnfinishedBookBox[7] = {kTop,  kUnfinished1, kUnfinished2, kUnfinished3,
                                                kRule, kAnyKey,      kBottom};
const std::string_view kNotReadBackBox[7] = {kTop,  kNotReadBack1, kNotReadBack2, kNotReadBack3,
                                             kRule, kAnyKey,       kBottom};
const std::string_view kRecordGoneBox[7] = {kTop, kGone1, kGone2, kGone3, kRule, kAnyKey, kBottom};

int ShowRefusal(std::span<const std::string_view> lines) {
  ToneOn(kRefusalHertz);
  Delay(kRefusalMilliseconds);
  ToneOff();
  SetTextColour(kWhite);
  SetBackground(kRed);
  DrawFocusedBox(20, 10, lines);
  return TakeKey();
}

}  // namespace vsx
