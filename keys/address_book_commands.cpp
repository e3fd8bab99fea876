#include "keys/address_book_commands.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "console/colours.h"
#include "console/console.h"
#include "console/message_box.h"
#include "cp437/cp437.h"
#include "keys/data/add_record.h"
#include "keys/data/address_book_file.h"
#include "keys/data/record_rules.h"
#include "keys/record_picker.h"
#include "keys/refusal_box.h"
#include "state/main_screen_hooks.h"

namespace vsx {
namespace {

constexpr auto kAddBox0 =
    "╔═════ Add a record ═══════════════════════════════════════════════════════════╗"_cp;
constexpr auto kAddBox1 =
    "║User name :                                                                   ║"_cp;
constexpr auto kAddBox2 =
    "║Public Key:                                                                   ║"_cp;
constexpr auto kAddBox3 =
    "║--> Note:  User name should be no longer than 20 characters!                  ║"_cp;
constexpr auto kAddBox4 =
    "╚══════════════════════════════════════════════════════════════════════════════╝"_cp;

constexpr auto kConfirm0 = "╔════ DELETE THIS RECORD ? ════╗"_cp;
constexpr auto kConfirm1 = "║    Y = YES    /    N = NO    ║"_cp;
constexpr auto kConfirm2 = "╚══════════════════════════════╝"_cp;

}  // namespace

namespace {

// The Add a record box over the menu area, with the user name typed so far.
void DrawAddForm(std::string_view name) {
  RestoreMenuArea();
  SetTextColour(kWhite);
  SetBackground(kBlue);
  // Five rows of 80 columns, written on from row 12 to row 16.
  PlaceCursor(1, 12);
  for (const std::string_view row :
       {kAddBox0.view(), kAddBox1.view(), kAddBox2.view(), kAddBox3.view(), kAddBox4.view()}) {
    Write(row);
  }
  SetTextColour(kYellow);
  WriteAt(14, 13, name);
}

// Reads one field of the form at `row` until `admitted` takes it; a refusal
// shows `box`, after which Esc cancels (false) and any other key retypes
// the field.
template <typename Admitted>
bool ReadField(int row, std::string& typed, std::string_view name,
               std::span<const std::string_view> box, Admitted admitted) {
  for (;;) {
    PlaceCursor(14, row);
    ReadLine(typed, kReadLineLimit, nullptr, FieldWidth(1, kAddBox1, 14));
    if (admitted(typed)) return true;
    if (ShowRefusal(box) == kKeyEsc) return false;
    DrawAddForm(name);
  }
}

}  // namespace

namespace {

// The box for an add that wrote nothing or did not read back, or nothing
// for a record that is in the book now.
std::optional<std::span<const std::string_view>> RefusalBoxFor(AddOutcome outcome) {
  switch (outcome) {
    case AddOutcome::kBookFull:
      return kBookFullBox;
    case AddOutcome::kUnfinishedBook:
      return kUnfinishedBookBox;
    case AddOutcome::kNotReadBack:
      return kNotReadBackBox;
    case AddOutcome::kAdded:
    case AddOutcome::kAlreadyThere:
    case AddOutcome::kBadName:  // refused as typed
    case AddOutcome::kBadKey:
    case AddOutcome::kNameHasOtherKey:  // not refused here
      break;
  }
  return std::nullopt;
}

}  // namespace

void AddRecordCommand() {
  // A book that takes no record (a full one, or one that ends inside a
  // record) is refused before anything is asked.
  const AddressBookSurvey survey = SurveyAddressBook();
  const std::optional<std::span<const std::string_view>> before =
      survey.records >= kBookRecordLimit ? RefusalBoxFor(AddOutcome::kBookFull)
      : survey.unfinishedLine != 0       ? RefusalBoxFor(AddOutcome::kUnfinishedBook)
                                         : std::nullopt;
  if (before) {
    ShowRefusal(*before);
    DrawMainScreen();
    return;
  }
  DrawAddForm("");
  std::string name;
  std::string key;
  const bool typed = ReadField(13, name, "", kBadUserNameBox,
                               [](const std::string& n) { return !CheckUserName(n); }) &&
                     ReadField(14, key, name, kBadPublicKeyBox,
                               [](const std::string& k) { return !CheckPublicKey(k).refusal; });
  if (!typed) {
    DrawMainScreen();
    return;
  }
  // The same name may stand in several records here: the picker shows
  // each, and the user chooses.
  // Another program may have changed the book since it was looked at.
  if (const auto box = RefusalBoxFor(AddAddressRecord(name, key, SameName::kAdd).outcome)) {
    ShowRefusal(*box);
    DrawMainScreen();
    return;
  }

  PlaceCursor(25, 16);
  SetTextColour(kYellow);
  SetBackground(kBlue);
  Write("------> RECORDS UPDATED! <-------");
  DeclareFocus(25, 16);
  Delay(400);
  DrawMainScreen();
}

void DeleteRecordCommand() {
  const int slot =
      RecordPicker("VSX 128:  Delete a record",
                   "Select and highlight a record to delete, then press return...", {});
  if (slot == 0) {
    DrawMainScreen();
    return;
  }
  SetTextColour(kWhite);
  SetBackground(kRed);
  // The title asks the question.
  DrawFocusedBox(10, 10, {kConfirm0, kConfirm1, kConfirm2}, 0);
  const int answer = WaitAndReadKey();
  // An empty slot takes nothing out. So does a record that another program
  // took out or changed meanwhile, and the user is told so, as the command
  // line tells it; the book stays as it is.
  const bool listed = ListedRecordAt(PickerSlots(), slot).has_value();
  if (IsYes(answer) && DeleteAddressRecord(PickerSlots(), slot) == DeleteResult::kNoSuchRecord &&
      listed) {
    ShowRefusal(kRecordGoneBox);
  }
  DrawMainScreen();
}

}  // namespace vsx
