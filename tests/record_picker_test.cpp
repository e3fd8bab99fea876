// The record picker over books of several sizes, and Delete a record: the
// pages, the highlight, the selected slot, and what a delete leaves.
#include "keys/record_picker.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "console/console.h"
#include "keys/address_book_commands.h"
#include "keys/data/address_book_file.h"
#include "tests/support/program_test.h"

namespace vsx {
namespace {

using testing::ProgramTest;

constexpr int kUp = -kScanUp;  // in key lists: an extended key, 0 and its scan code
constexpr int kDown = -kScanDown;

// The title of a freshly drawn list, and below it the one that replaces it when a page is turned.
// The later one stays even back on page 1, so it tells that a turn has happened.
constexpr char kFirstTitle[] =
    "╔═══ User Name ════════╤═══════ First 32 of 64 bits of Public Key ═════════════╗";
constexpr char kLaterTitle[] =
    "╔═══ User Name ════════╤═══════ First 32-bits of Public Key ═══════════════════╗";

// Record n is named "name<n>" and its key starts with n in binary over 32
// digits, so that a row shows which record it is.
std::string KeyOfRecord(int n) {
  // The low bit goes to digit 32, so record 5 starts with 29 zeros and then 101. The last 32
  // digits stay '1'.
  std::string key(64, '1');
  for (int bit = 0; bit < 32; ++bit) key[31 - bit] = (n >> bit) & 1 ? '1' : '0';
  return key;
}
// A smaller book is a prefix of a larger one, which the delete tests use to cut out single
// records. A count of 0 gives an empty file, not a missing one.
std::string BookOf(int count) {
  std::string book;
  for (int n = 1; n <= count; ++n)
    book += "name" + std::to_string(n) + "\r\n" + KeyOfRecord(n) + "\r\n";
  return book;
}

class RecordPickerTest : public ProgramTest {
 protected:
  void WriteBook(const std::string& bytes) { WriteFile(Host(kAddressBookPath), bytes); }
  std::string BookBytes() const { return ReadFile(Host(kAddressBookPath)); }
  // A negative entry goes in as an extended key, the others as plain codes. Down and 'P' share a
  // code, so without the sign a list could not say which is meant.
  void PushKeys(const std::vector<int>& keys) {
    for (const int key : keys) {
      if (key < 0) {
        script.PushExtended(-key);
      } else {
        script.PushKey(key);
      }
    }
  }
  int RunPicker(std::string_view footer = {}) {
    // -1 is neither a slot nor the 0 of Esc, so a run that stops early is not taken for an answer.
    int slot = -1;
    const std::optional<int> stop = Run([&] { slot = RecordPicker("Title", "Prompt", footer); });
    EXPECT_FALSE(stop.has_value());
    return slot;
  }
  // The list row that carries the highlight, 0 if none does.
  int HighlightedRow() const {
    // List row r stands on screen line r + 2. The scan goes through all 19 rows instead of ending
    // at the first hit, so that a highlight left behind on an old row fails the test.
    int found = 0;
    for (int row = 1; row <= 19; ++row) {
      if (AttrAt(3, row + 2) == 0x4E) {
        EXPECT_EQ(found, 0) << "two highlighted rows";
        found = row;
      }
    }
    return found;
  }
};

TEST_F(RecordPickerTest, DrawsTitleFramePromptAndTheFirstPage) {
  WriteBook(BookOf(2) + std::string(25, 'L') + "\r\n" + "01x" + "\r\n");
  script.PushKey(kKeyEsc);
  EXPECT_EQ(RunPicker("ENCRYPT FILE:  letter.txt"), 0);

  EXPECT_EQ(TextAt(1, 1), "Title" + std::string(75, ' '));
  EXPECT_EQ(AttrAt(1, 1), 0x4F);
  EXPECT_EQ(AttrAt(80, 1), 0x4F);
  EXPECT_EQ(TextAt(1, 2), kFirstTitle);
  EXPECT_EQ(TextAt(1, 10),
            "║                      │                                                       ║");
  EXPECT_EQ(TextAt(1, 23),
            "╚══════════════════════╧═══════════════════════════════════════════════════════╝");
  EXPECT_EQ(AttrAt(1, 23), 0x1F);
  EXPECT_EQ(TextAt(1, 24), "Prompt" + std::string(74, ' '));
  EXPECT_EQ(AttrAt(1, 24), 0x4F);

  // The line adds up to 80 cells: frame and blank 2, name 20, divider with its blanks 3, key
  // digits 32, blanks 22, frame 1.
  EXPECT_EQ(TextAt(1, 3), "║ name1" + std::string(15, ' ') + " │ " + KeyOfRecord(1).substr(0, 32) +
                              std::string(22, ' ') + "║");
  EXPECT_EQ(AttrAt(3, 3), 0x4E);  // the highlight
  EXPECT_EQ(AttrAt(26, 3), 0x4E);
  EXPECT_EQ(AttrAt(3, 4), 0x1F);
  // A long name is shown cut to 20; a short key as typed.
  EXPECT_EQ(TextAt(3, 5, 55), std::string(20, 'L') + " │ 01x" + std::string(29, ' '));
  EXPECT_EQ(TextAt(26, 22, 25), "ENCRYPT FILE:  letter.txt");
  EXPECT_EQ(AttrAt(26, 22), 0x1E);
}

// Slots run on across pages of 19 rows, so slot = 19 * (page - 1) + row: slot 40 is row 2 of page
// 3, slot 38 the last row of page 2.
struct PickerCase {
  const char* intent;
  int records;
  std::vector<int> keys;  // before Enter
  int slot;               // what the picker returns
  int row;                // highlighted list row
  std::string indicator;  // at 3,22, 9 cells
  bool laterTitle;
};

TEST_F(RecordPickerTest, PagesHighlightAndSelectionAcrossBookSizes) {
  const std::vector<int> down18(18, kDown);
  auto downs = [](int n) { return std::vector<int>(n, kDown); };
  auto plus = [](std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const std::string none(9, ' ');
  const std::string more = "More... ↓", back = "Back... ↑", both = "More... ↕";
  // Eighteen Downs go from row 1 to row 19, and the nineteenth turns the page. A full page turns
  // even with nothing behind it, so 19 records lead to slot 20, which holds none; on a page that
  // is not full, Down stops at the last record.
  const std::vector<PickerCase> cases = {
      {"empty book: one empty page", 0, {}, 1, 1, none, false},
      {"empty book: Down and Up change nothing", 0, {kDown, kUp, kDown}, 1, 1, none, false},
      {"one record: Down stops at it", 1, {kDown, kDown}, 1, 1, none, false},
      {"Up on row 1 of page 1 stays", 5, {kUp}, 1, 1, none, false},
      {"19 records fill page 1 without indicator", 19, down18, 19, 19, none, false},
      {"19 records: Down on row 19 turns to an empty page", 19, downs(19), 20, 1, back, true},
      {"...and Up leads back to row 19", 19, plus(downs(19), {kUp}), 19, 19, none, true},
      {"20 records: page 1 has more below", 20, {}, 1, 1, more, false},
      {"20 records: page 2 shows record 20", 20, downs(19), 20, 1, back, true},
      {"20 records: Down on the last record stays", 20, downs(21), 20, 1, back, true},
      {"39 records: page 2 has both ways", 39, downs(19), 20, 1, both, true},
      {"40 records: page 3 holds record 39 and 40", 40, downs(39), 40, 2, back, true},
      {"40 records: back from page 3 to page 2", 40, plus(downs(38), {kUp}), 38, 19, both, true},
      {"back on page 1 the later title stays", 20, plus(downs(19), {kUp, kUp}), 18, 18, more, true},
      // H and P carry the codes of Up and Down; the 0 of an arrow costs a pass.
      {"P and H act as Down and Up", 5, {'P', 'P', 'P', 'H'}, 3, 3, none, false},
      {"other keys change nothing", 5, {'x', kScanLeft, ' '}, 1, 1, none, false},
  };
  for (const PickerCase& c : cases) {
    SCOPED_TRACE(c.intent);
    WriteBook(BookOf(c.records));
    ResetConsole();
    PushKeys(c.keys);
    script.PushKey(kKeyEnter);
    EXPECT_EQ(RunPicker(), c.slot);
    // Enter is the last key pushed; a picker that returned early would leave keys here for the
    // next case.
    EXPECT_EQ(script.PendingKeys(), 0u);
    EXPECT_EQ(HighlightedRow(), c.row);
    EXPECT_EQ(TextAt(3, 22, 9), c.indicator);
    EXPECT_EQ(TextAt(1, 2), c.laterTitle ? kLaterTitle : kFirstTitle);
    // The highlighted row shows the selected slot's record, or blanks.
    const std::string name = c.slot <= c.records ? "name" + std::to_string(c.slot) : "";
    EXPECT_EQ(TextAt(3, c.row + 2, 20), name + std::string(20 - name.size(), ' '));
  }
}

// With the cursor on the focus, every wait shows the cursor at the start of
// the highlighted row, on each of three pages and back.
TEST_F(RecordPickerTest, InTheFocusModeTheCursorStandsOnTheHighlightedRow) {
  // Ends the focus mode however the test is left, so that the tests after it do not run with the
  // cursor moved.
  struct FocusMode {
    FocusMode() { SetCursorOnFocus(true); }
    ~FocusMode() { SetCursorOnFocus(false); }
  } mode;
  WriteBook(BookOf(40));
  // 39 Downs reach slot 40 on page 3; the two Ups then pass slot 39 and cross to slot 38 on page
  // 2.
  PushKeys(std::vector<int>(39, kDown));
  PushKeys({kUp, kUp});
  script.PushKey(kKeyEnter);
  script.ClearRecords();
  EXPECT_EQ(RunPicker(), 38);
  std::set<std::string> shown;
  for (const auto& frame : script.Frames()) {
    const Screen& s = frame.screen;
    EXPECT_EQ(s.cursorColumn, 3);
    EXPECT_EQ(s.At(3, s.cursorRow).attr, 0x4E) << "row " << s.cursorRow;
    // The frame and its blank are skipped in bytes, as "║" takes three of them in UTF-8. Six more
    // are enough to keep "name4 " and "name40" apart.
    shown.insert(RowText(s, s.cursorRow).substr(std::string("║ ").size(), 6));
  }
  EXPECT_EQ(shown.size(), 40u) << "every record, on three pages";
}

TEST_F(RecordPickerTest, AnEmptyNameIsARecordThatCanBeHighlighted) {
  WriteBook("A\r\n1\r\n\r\n0101\r\nC\r\n1\r\n");
  script.PushKeys({0, kScanDown, 0, kScanDown, 0, kScanUp, kKeyEnter});
  EXPECT_EQ(RunPicker(), 2);
  EXPECT_EQ(HighlightedRow(), 2);
  EXPECT_EQ(TextAt(3, 4, 27), std::string(20, ' ') + " │ 0101");
  EXPECT_TRUE(PickerSlotHoldsRecord(2));
  // An empty name and an empty slot differ: the record gives "", a slot without one gives 20
  // blanks.
  EXPECT_EQ(PickerSlotName(2), "");
  EXPECT_EQ(PickerSlotKey(2), "0101" + std::string(60, ' '));
  EXPECT_FALSE(PickerSlotHoldsRecord(4));
  EXPECT_EQ(PickerSlotName(4), std::string(20, ' '));
  EXPECT_EQ(PickerSlotName(201), std::string(20, ' '));
}

TEST_F(RecordPickerTest, AMissingBookIsAnEmptyBook) {
  script.PushKey(kKeyEnter);
  // Enter returns slot 1 though no record is there, so a caller has to ask PickerSlotHoldsRecord
  // before it uses the slot.
  EXPECT_EQ(RunPicker(), 1);
  EXPECT_FALSE(PickerSlotHoldsRecord(1));
  EXPECT_EQ(TextAt(3, 22, 9), std::string(9, ' '));
  EXPECT_FALSE(Exists(Host(kAddressBookPath)));
}

class DeleteRecordTest : public RecordPickerTest {
 protected:
  // The whole folder is compared, so a work file left beside the book would show.
  std::vector<std::string> Folder() const { return Listing(driveC + "/vsx10"); }
  bool OnMainScreen() const {
    return TextAt(4, 6).find("VSX : Personal Information") != std::string::npos;
  }
};

TEST_F(DeleteRecordTest, ConfirmationBoxOverThePicker) {
  WriteBook(BookOf(3));
  script.PushKeys({0, kScanDown, kKeyEnter});
  // No key is left for the question, so the script runs out there and the throw leaves the screen
  // as it stood with the box open.
  EXPECT_THROW(Run(DeleteRecordCommand), ScriptExhausted);
  EXPECT_EQ(TextAt(1, 1, 25), "VSX 128:  Delete a record");
  EXPECT_EQ(TextAt(1, 24, 61), "Select and highlight a record to delete, then press return...");
  EXPECT_EQ(TextAt(10, 10, 32), "╔════ DELETE THIS RECORD ? ════╗");
  EXPECT_EQ(TextAt(10, 11, 32), "║    Y = YES    /    N = NO    ║");
  EXPECT_EQ(TextAt(10, 12, 32), "╚══════════════════════════════╝");
  EXPECT_EQ(AttrAt(10, 11), 0x4F);
  EXPECT_EQ(TextAt(3, 4, 5), "name2");
}

struct ConfirmCase {
  const char* intent;
  std::vector<int> answer;
  bool deletes;
};

TEST_F(DeleteRecordTest, OnlyYAtTheConfirmationDeletes) {
  const std::vector<ConfirmCase> cases = {
      {"y", {'y'}, true},
      {"Y", {'Y'}, true},
      {"N", {'N'}, false},
      {"Esc", {kKeyEsc}, false},
      {"Enter", {kKeyEnter}, false},
      {"an arrow key", {0, kScanDown}, false},
      {"another letter", {'x'}, false},
  };
  for (const ConfirmCase& c : cases) {
    SCOPED_TRACE(c.intent);
    WriteBook(BookOf(3));
    ResetConsole();
    script.PushKeys({0, kScanDown, kKeyEnter});
    for (const int key : c.answer) script.PushKey(key);
    const std::size_t unread = c.answer.size() - 1;  // an arrow's scan code stays pending
    EXPECT_EQ(Run(DeleteRecordCommand), std::nullopt) << LastErrorLine();
    // One key answers the box. The 0 that starts an arrow is already a no; its scan code would
    // otherwise be the first key of the next case, so the loop below drains it.
    EXPECT_EQ(script.PendingKeys(), unread);
    while (script.PendingKeys() > 0) ReadKey();
    // Record 3 is cut from the book of three at the length of the book of two, so the records that
    // stay are held to their exact bytes.
    const std::string expected =
        c.deletes ? BookOf(1) + BookOf(3).substr(BookOf(2).size()) : BookOf(3);
    EXPECT_EQ(BookBytes(), expected);
    EXPECT_EQ(Folder(), std::vector<std::string>{"records.dat"});
    EXPECT_TRUE(OnMainScreen());
  }
}

TEST_F(DeleteRecordTest, EscInTheListAndEmptySlotsLeaveTheBook) {
  WriteBook(BookOf(19));
  script.PushKeys({0, kScanDown, kKeyEsc});
  EXPECT_EQ(Run(DeleteRecordCommand), std::nullopt);
  EXPECT_EQ(BookBytes(), BookOf(19));
  EXPECT_TRUE(OnMainScreen());

  // Slot 20 is on the empty second page.
  for (int i = 0; i < 19; ++i) script.PushExtended(kScanDown);
  // A yes for a slot that holds no record must not touch the book, not even its last record, 19.
  script.PushKeys({kKeyEnter, 'Y'});
  EXPECT_EQ(Run(DeleteRecordCommand), std::nullopt);
  EXPECT_EQ(BookBytes(), BookOf(19));
  EXPECT_EQ(Folder(), std::vector<std::string>{"records.dat"});
}

TEST_F(DeleteRecordTest, DeletingFromAMissingBookCreatesNothing) {
  script.PushKeys({kKeyEnter, 'y'});
  EXPECT_EQ(Run(DeleteRecordCommand), std::nullopt);
  EXPECT_EQ(Folder(), std::vector<std::string>{});
}

TEST_F(DeleteRecordTest, DeletingTheOnlyRecordLeavesAnEmptyBook) {
  WriteBook(BookOf(1));
  script.PushKeys({kKeyEnter, 'y'});
  EXPECT_EQ(Run(DeleteRecordCommand), std::nullopt);
  // The file stays, with no bytes in it, rather than going away with its last record.
  EXPECT_EQ(BookBytes(), "");
  EXPECT_EQ(Folder(), std::vector<std::string>{"records.dat"});
}

}  // namespace
}  // namespace vsx
