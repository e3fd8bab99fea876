#include "keys/record_picker.h"

#include <algorithm>

#include "console/colours.h"
#include "console/console.h"
#include "cp437/cp437.h"

namespace vsx {
namespace {

// The book as the picker last loaded it; empty before its first run.
AddressBookSlots LoadedSlots = [] {
  // Clearing is needed because a new table has zero-length names and unset key characters, not the
  // blanks of an empty slot.
  AddressBookSlots empty;
  ClearSlots(empty);
  return empty;
}();

constexpr int kPageRows = 19;
constexpr int kIndicatorRow = 22;
constexpr auto kMoreBelow = "More... ↓"_cp;
constexpr auto kMoreBothWays = "More... ↕"_cp;
constexpr auto kBackAbove = "Back... ↑"_cp;

// Heads the list until the first page turn; from then on RedrawPickerFrame puts kTopBorder in its
// place, also on return to the first page.
constexpr auto kFirstTopBorder =
    "╔═══ User Name ════════╤═══════ First 32 of 64 bits of Public Key ═════════════╗"_cp;
constexpr auto kTopBorder =
    "╔═══ User Name ════════╤═══════ First 32-bits of Public Key ═══════════════════╗"_cp;
constexpr auto kInnerRow =
    "║                      │                                                       ║"_cp;
constexpr auto kBottomBorder =
    "╚══════════════════════╧═══════════════════════════════════════════════════════╝"_cp;

// Rows 2 to 23 from column 1 of row 2; each row is 80 columns, so the text
// runs on from row to row.
void DrawFrame(std::string_view topBorder) {
  SetTextColour(kWhite);
  SetBackground(kBlue);
  PlaceCursor(1, 2);
  Write(topBorder);
  WriteRepeated(kInnerRow, 20);
  Write(kBottomBorder);
}

void RedrawPickerFrame() {
  DrawFrame(kTopBorder);
}

void WriteListRow(int row, int slot) {
  PlaceCursor(3, row + 2);
  std::string name = PickerSlotName(slot);
  // Padding to the full 20 columns overwrites what a longer name left in this row.
  name.resize(kSlotNameLength, ' ');
  Write(name);
  PlaceCursor(26, row + 2);
  Write(std::string_view(PickerSlotKey(slot)).substr(0, 32));
}

void WritePageIndicator(int pageTop) {
  // Looks at the first slot of the next page: with pageTop 1 that is slot 20, so a book of 19
  // records shows no indicator.
  const bool more = PickerSlotHoldsRecord(pageTop + kPageRows);
  PlaceCursor(3, kIndicatorRow);
  if (more) {
    Write(pageTop == 1 ? kMoreBelow : kMoreBothWays);
  } else if (pageTop != 1) {
    Write(kBackAbove);
  }
}

}  // namespace

bool PickerSlotHoldsRecord(int slot) {
  return slot >= 1 && slot <= LoadedSlots.recordCount;
}

std::string PickerSlotName(int slot) {
  return SlotName(LoadedSlots, slot);
}

std::string PickerSlotKey(int slot) {
  return SlotKey(LoadedSlots, slot);
}

const AddressBookSlots& PickerSlots() {
  return LoadedSlots;
}

int RecordPicker(std::string_view title, std::string_view prompt, std::string_view footer) {
  SetBackground(kBlack);
  ClearScreen();
  SetTextColour(kWhite);
  SetBackground(kRed);
  WriteFullRow(1, title);
  DrawFrame(kFirstTopBorder);
  SetTextColour(kWhite);
  SetBackground(kRed);
  WriteFullRow(24, prompt);
  LoadAddressBook(LoadedSlots);

  int pageTop = 1;
  int cursorRow = 1;
  for (;;) {
    SetTextColour(kWhite);
    SetBackground(kBlue);
    for (int row = 1; row <= kPageRows; ++row) WriteListRow(row, pageTop + row - 1);
    SetTextColour(kYellow);
    WritePageIndicator(pageTop);
    if (!footer.empty()) {
      PlaceCursor(26, kIndicatorRow);
      Write(footer);
    }
    SetTextColour(kYellow);
    SetBackground(kRed);
    WriteListRow(cursorRow, pageTop + cursorRow - 1);
    DeclareFocus(3, cursorRow + 2);
    SetTextColour(kWhite);
    SetBackground(kBlue);

    switch (WaitAndReadKey()) {
      case kScanDown:
        if (cursorRow == kPageRows) {
          // Down from the last row always turns the page, even onto a page
          // without records; Up leads back from it.
          pageTop += kPageRows;
          cursorRow = 1;
          RedrawPickerFrame();
        } else if (PickerSlotHoldsRecord(pageTop + cursorRow)) {
          ++cursorRow;
        }
        break;
      case kScanUp:
        if (cursorRow == 1 && pageTop != 1) {
          pageTop -= kPageRows;
          cursorRow = kPageRows;
          RedrawPickerFrame();
        } else if (cursorRow != 1) {
          --cursorRow;
        }
        break;
      case kKeyEsc:
        return 0;
      case kKeyEnter:
        return pageTop + cursorRow - 1;
      default:
        break;
    }
  }
}

}  // namespace vsx
