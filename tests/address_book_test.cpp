// The address book file: how the loader fills the slot tables, appending a
// record, the delete rewrite, and the Add a record screen.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "console/console.h"
#include "keys/address_book_commands.h"
#include "keys/data/add_record.h"
#include "keys/data/address_book_file.h"
#include "keys/data/book_check.h"
#include "keys/record_picker.h"
#include "tests/support/program_test.h"
#include "tests/support/screen_cells.h"

namespace vsx {
namespace {

using testing::CellText;
using testing::ProgramTest;

std::span<const std::uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::string KeyOf(const AddressBookSlots& slots, int slot) {
  return std::string(slots.keys[slot - 1].begin(), slots.keys[slot - 1].end());
}

std::string Padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

// A book of `count` records "name<n>" with keys of n's bits.
std::string Book(int count) {
  std::string book;
  for (int n = 1; n <= count; ++n) {
    std::string key(64, '0');
    for (int bit = 0; bit < 8; ++bit) key[63 - bit] = (n >> bit) & 1 ? '1' : '0';
    book += "name" + std::to_string(n) + "\r\n" + key + "\r\n";
  }
  return book;
}

struct LoadCase {
  const char* intent;
  std::string bytes;
  int records;
  std::vector<std::string> names;  // of slots 1, 2, ...
  std::vector<std::string> keys;   // of slots 1, 2, ..., padded to 64 here
};

TEST(AddressBookParseTest, RecordsAreNameLineAndKeyLinePairs) {
  const std::string key(64, '1');
  const std::string blank20(20, ' ');
  const std::vector<LoadCase> cases = {
      {"an empty file is an empty book", "", 0, {blank20}, {""}},
      {"two empty lines are one record with an empty name", "\r\n\r\n", 1, {"", blank20}, {"", ""}},
      {"one line end alone is a record too", "\r\n", 1, {""}, {""}},
      {"a name is cut to 20, a key kept as typed",
       "abcdefghijklmnopqrstuvwxyz\r\n10a \r\n",
       1,
       {"abcdefghijklmnopqrst"},
       {"10a "}},
      {"key characters past the 64th are dropped", "K\r\n" + key + "0101\r\n", 1, {"K"}, {key}},
      {"a name without a key line", "Ada\r\nkey\r\nBob", 2, {"Ada", "Bob"}, {"key", ""}},
      {"LF-only line ends", "A\n1\nB\n0\n", 2, {"A", "B"}, {"1", "0"}},
      // A name of blanks is still a record: the record count decides.
      {"a name of 20 blanks", blank20 + "\r\n1\r\n", 1, {blank20}, {"1"}},
  };
  AddressBookSlots slots;
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.intent);
    ASSERT_EQ(c.names.size(), c.keys.size());
    ParseAddressBookBytes(Bytes(c.bytes), slots);
    EXPECT_EQ(slots.recordCount, c.records);
    for (std::size_t i = 0; i < c.names.size(); ++i) {
      EXPECT_EQ(slots.names[i], c.names[i]) << "slot " << i + 1;
      EXPECT_EQ(KeyOf(slots, static_cast<int>(i) + 1), Padded(c.keys[i], 64)) << "slot " << i + 1;
    }
  }
}

TEST(AddressBookParseTest, ALoadForgetsTheLastBookAndStopsAfter200Records) {
  AddressBookSlots slots;
  ParseAddressBookBytes(Bytes(Book(205)), slots);
  EXPECT_EQ(slots.recordCount, 200);
  EXPECT_EQ(slots.names[199], "name200");

  ParseAddressBookBytes(Bytes(Book(1)), slots);
  EXPECT_EQ(slots.recordCount, 1);
  EXPECT_EQ(slots.names[1], std::string(20, ' '));
  EXPECT_EQ(KeyOf(slots, 2), std::string(64, ' '));
}

class AddressBookTest : public ProgramTest {
 protected:
  std::string BookPath() const { return Host(kAddressBookPath); }
  std::string BookBytes() const { return ReadFile(BookPath()); }
  void WriteBook(const std::string& bytes) { WriteFile(BookPath(), bytes); }
  std::vector<std::string> Folder() const { return Listing(driveC + "/vsx10"); }
  // The book as a list loaded it.
  AddressBookSlots listed;
};

TEST_F(AddressBookTest, AppendCreatesTheBookThenAddsAfterTheRecords) {
  AppendAddressRecord("Ada", "0101");
  EXPECT_EQ(BookBytes(), "Ada\r\n0101\r\n");
  AppendAddressRecord("", "");
  AppendAddressRecord(std::string(30, 'z'), "k");
  EXPECT_EQ(BookBytes(), "Ada\r\n0101\r\n\r\n\r\n" + std::string(30, 'z') + "\r\nk\r\n");
}

TEST_F(AddressBookTest, AMissingBookLoadsEmptyAndADeleteCreatesNothing) {
  WriteBook(Book(3));
  LoadAddressBook(listed);
  ASSERT_EQ(listed.recordCount, 3);
  ASSERT_EQ(unlink(BookPath().c_str()), 0);

  // The book went after it was listed: nothing to take out, nothing made.
  EXPECT_EQ(DeleteAddressRecord(listed, 1), DeleteResult::kNoSuchRecord);
  EXPECT_EQ(Folder(), std::vector<std::string>{});
  LoadAddressBook(listed);
  EXPECT_EQ(listed.recordCount, 0);
  EXPECT_EQ(listed.names[0], std::string(20, ' '));
}

struct DeleteCase {
  const char* intent;
  std::string seen;  // the book as the list showed it
  int slot;
  std::string after;
  // The book at the moment of the delete, when another program changed it
  // since it was listed; empty: as seen.
  std::optional<std::string> now = std::nullopt;
};

TEST_F(AddressBookTest, DeleteTakesOutTheRecordThatWasListedAndKeepsTheOthers) {
  const std::string a = "A\r\n1\r\n", b = "B\r\n0\r\n", c = "C\r\n11\r\n", d = "D\r\n10\r\n";
  const std::string longLine(400, 'L');
  const std::string e = "E\r\n01\r\n";
  // Two names alike in their first 20 characters, which the list shows.
  const std::string great1 = "Alexander the Great of Macedon\r\n1\r\n";
  const std::string great2 = "Alexander the Great of Persia\r\n1\r\n";
  const std::vector<DeleteCase> cases = {
      {"the first", a + b + c, 1, b + c},
      {"one in the middle", a + b + c, 2, a + c},
      {"the last", a + b + c, 3, a + b},
      {"the only record leaves an empty book", a, 1, ""},
      {"a record with an empty name", a + "\r\n\r\n" + c, 2, a + c},
      {"a name without a key line", a + "B", 2, a},
      {"other line ends become CR LF", "A\n1\nB\n0\n", 1, b},
      // Lines are copied whole, however long.
      {"long lines survive", longLine + "\r\n" + longLine + "\r\n" + a, 2,
       longLine + "\r\n" + longLine + "\r\n"},
      {"records after the 200th are copied", Book(203), 200,
       Book(199) + Book(203).substr(Book(200).size())},
      // The picker can land on slot 201 by paging; it holds no record.
      {"slot 201 names no record", Book(203), 201, Book(203)},
      {"a slot past the end changes nothing", a + "B\n0", 3, a + "B\n0"},
      {"an empty book stays empty", "", 1, ""},
      {"of two listed alike, the second", great1 + b + great2, 3, great1 + b},
      // Another program changed the book between the list and the delete.
      {"a record before it went: the same record, now one place up", a + b + c + d, 3, b + d,
       b + c + d},
      {"it went itself: nothing is taken out", a + b + c + d, 3, a + b + d, a + b + d},
      {"a record was added after it", a + b, 2, a + e, a + b + e},
      {"one of two alike went: which one was meant is unknown", great1 + b + great2, 3, b + great2,
       b + great2},
  };
  AddressBookSlots seen;
  for (const DeleteCase& dc : cases) {
    SCOPED_TRACE(dc.intent);
    ParseAddressBookBytes(Bytes(dc.seen), seen);
    WriteBook(dc.now.value_or(dc.seen));
    const std::string before = BookBytes();
    std::optional<DeleteResult> result;
    const std::optional<int> code = Run([&] { result = DeleteAddressRecord(seen, dc.slot); });
    EXPECT_FALSE(code.has_value()) << LastErrorLine();
    EXPECT_EQ(BookBytes(), dc.after);
    EXPECT_EQ(result, dc.after == before ? DeleteResult::kNoSuchRecord : DeleteResult::kDeleted);
    EXPECT_EQ(Folder(), std::vector<std::string>{"records.dat"});
  }
}

TEST_F(AddressBookTest, ARecordNumberIsTheSlotTheLoaderGaveIt) {
  const std::string book = "A\r\n1\r\n\r\n\r\n" + std::string(25, ' ') + "\r\n0\r\nD\r\n";
  WriteBook(book);
  LoadAddressBook(listed);
  ASSERT_EQ(listed.recordCount, 4);
  EXPECT_EQ(listed.names[3], "D");
  DeleteAddressRecord(listed, 4);
  EXPECT_EQ(BookBytes(), book.substr(0, book.size() - 3));
}

// No write permission for anyone makes the book read-only for every user.
TEST_F(AddressBookTest, AReadOnlyBookIsNotRewritten) {
  WriteBook(Book(2));
  ASSERT_EQ(chmod(BookPath().c_str(), 0444), 0);
  LoadAddressBook(listed);
  const std::optional<int> code = Run([this] { DeleteAddressRecord(listed, 1); });
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 5);
  EXPECT_EQ(BookBytes(), Book(2));
  EXPECT_EQ(Folder(), std::vector<std::string>{"records.dat"});
}

// The book as the user set it up stays so: its permission bits, and a link
// stays a link to the one book that both Add and Delete change.
TEST_F(AddressBookTest, DeleteKeepsTheBooksModeAndALinkedBookStaysOneBook) {
  for (const mode_t mode : {0600, 0640, 0604}) {
    WriteBook(Book(3));
    ASSERT_EQ(chmod(BookPath().c_str(), mode), 0);
    LoadAddressBook(listed);
    EXPECT_EQ(DeleteAddressRecord(listed, 2), DeleteResult::kDeleted);
    struct stat st {};
    ASSERT_EQ(stat(BookPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode);
  }

  ASSERT_EQ(unlink(BookPath().c_str()), 0);
  const std::string elsewhere = tempRoot + "/shared";
  ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
  const std::string target = elsewhere + "/book.dat";
  WriteFile(target, Book(2));
  ASSERT_EQ(chmod(target.c_str(), 0640), 0);
  ASSERT_EQ(symlink(target.c_str(), BookPath().c_str()), 0);
  AppendAddressRecord("Eve", "1");
  LoadAddressBook(listed);
  ASSERT_EQ(listed.recordCount, 3);
  EXPECT_EQ(DeleteAddressRecord(listed, 1), DeleteResult::kDeleted);
  AppendAddressRecord("Fay", "0");

  struct stat st {};
  ASSERT_EQ(lstat(BookPath().c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(ReadFile(target), Book(2).substr(Book(1).size()) + "Eve\r\n1\r\nFay\r\n0\r\n");
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(Folder(), std::vector<std::string>{"records.dat"});
  EXPECT_EQ(Listing(elsewhere), std::vector<std::string>{"book.dat"});
}

// A pipe or a folder at the book's name is no book, and never an empty
// one: every reader and writer of the book, the menus' picker and Add a
// record included, is run-time error 5 for it, a pipe is never opened to
// wait on, and the name stays as it was.
TEST_F(AddressBookTest, APipeOrAFolderAsTheBookIsRunTimeErrorFive) {
  AddressBookSlots seen;
  ParseAddressBookBytes(Bytes(Book(1)), seen);
  const std::string key(64, '1');
  const std::vector<std::pair<const char*, std::function<void()>>> uses = {
      {"load", [this] { LoadAddressBook(listed); }},
      {"check", [] { FindAddressBookDamage(); }},
      {"count", [] { CountAddressRecords(); }},
      {"delete", [&seen] { DeleteAddressRecord(seen, 1); }},
      {"add", [&key] { AddAddressRecord("Eve", key); }},
      {"append", [] { AppendAddressRecord("Eve", "1"); }},
      {"picker", [] { RecordPicker("t", "p", {}); }},
      {"Add a record", [] { AddRecordCommand(); }},
  };
  for (const bool pipe : {true, false}) {
    ASSERT_EQ(pipe ? mkfifo(BookPath().c_str(), 0600) : mkdir(BookPath().c_str(), 0700), 0);
    for (const auto& [what, use] : uses) {
      SCOPED_TRACE(std::string(pipe ? "pipe, " : "folder, ") + what);
      EXPECT_EQ(Run(use), std::optional<int>(5));
      struct stat st {};
      ASSERT_EQ(lstat(BookPath().c_str(), &st), 0);
      EXPECT_EQ(pipe ? S_ISFIFO(st.st_mode) : S_ISDIR(st.st_mode), true);
      EXPECT_EQ(Folder(), std::vector<std::string>{"records.dat"});
    }
    ASSERT_EQ(pipe ? unlink(BookPath().c_str()) : rmdir(BookPath().c_str()), 0);
  }
}

TEST_F(AddressBookTest, AddARecordScreen) {
  script.PushLine("Ada");
  EXPECT_THROW(Run(AddRecordCommand), ScriptExhausted);
  EXPECT_EQ(TextAt(1, 12),
            "╔═════ Add a record ═══════════════════════════════════════════════════════════╗");
  EXPECT_EQ(TextAt(1, 13),
            "║User name : Ada                                                               ║");
  EXPECT_EQ(TextAt(1, 14),
            "║Public Key:                                                                   ║");
  EXPECT_EQ(TextAt(1, 15),
            "║--> Note:  User name should be no longer than 20 characters!                  ║");
  EXPECT_EQ(TextAt(1, 16),
            "╚══════════════════════════════════════════════════════════════════════════════╝");
  EXPECT_EQ(AttrAt(1, 12), 0x1F);
  EXPECT_EQ(AttrAt(80, 16), 0x1F);
  EXPECT_EQ(AttrAt(14, 13), 0x1E);  // typed text in yellow
  EXPECT_EQ(CurrentScreen().cursorColumn, 14);
  EXPECT_EQ(CurrentScreen().cursorRow, 14);
  EXPECT_NE(TextAt(4, 6).find("VSX : Personal Information"), std::string::npos);
}

// While another program holds the book's lock, Add a record says so on the
// status row after a second, and the row is blank again once the lock is
// had; a wait shorter than that says nothing.
TEST_F(AddressBookTest, AddARecordSaysWhileItWaitsForAnotherProgram) {
  const std::string status =
      "STATUS:  Waiting for another program to finish with "
      "c:\\vsx10\\records.dat";
  for (const int heldMs : {2000, 200}) {
    SCOPED_TRACE(heldMs);
    script.ClearRecords();
    const int folder = open((driveC + "/vsx10").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(flock(folder, LOCK_EX), 0);
    std::thread other([folder, heldMs] {
      std::this_thread::sleep_for(std::chrono::milliseconds(heldMs));
      close(folder);
    });
    script.PushLine("Ada");
    script.PushLine(std::string(64, heldMs == 2000 ? '1' : '0'));
    EXPECT_EQ(Run(AddRecordCommand), std::nullopt) << LastErrorLine();
    other.join();
    EXPECT_EQ(script.FrameShowed(status, 25), heldMs == 2000);
    if (heldMs == 2000) {
      const Screen* shown = FrameWith(status);
      ASSERT_NE(shown, nullptr);
      EXPECT_EQ(shown->At(1, 25).attr, 0x4E);  // yellow on red
      // The frame right after the last one with the notice: the row is
      // blank again, in the screen's own colours, and nothing else moved.
      const auto& frames = script.Frames();
      std::size_t told = 0;
      for (std::size_t i = 0; i < frames.size(); ++i) {
        if (&frames[i].screen == shown) told = i;
      }
      ASSERT_LT(told + 1, frames.size());
      const Screen& cleared = frames[told + 1].screen;
      EXPECT_EQ(RowText(cleared, 25), std::string(80, ' '));
      EXPECT_EQ(cleared.At(1, 25).attr, 0x07);
      for (int row = 1; row < 25; ++row) {
        EXPECT_EQ(RowText(cleared, row), RowText(*shown, row)) << "row " << row;
      }
    }
    EXPECT_EQ(TextAt(1, 25), std::string(80, ' '));
    EXPECT_TRUE(script.FrameShowed("------> RECORDS UPDATED! <-------", 16));
  }
  EXPECT_EQ(CountAddressRecords(), 2);
}

TEST_F(AddressBookTest, AddARecordAppendsWhatWasTypedAndSaysSo) {
  const std::string key(64, '1');
  script.PushLine("Ada");
  script.PushLine(key);
  EXPECT_EQ(Run(AddRecordCommand), std::nullopt) << LastErrorLine();
  EXPECT_EQ(BookBytes(), "Ada\r\n" + key + "\r\n");
  EXPECT_TRUE(script.FrameShowed("------> RECORDS UPDATED! <-------", 16));
  EXPECT_EQ(script.Delays(), std::vector<int>{400});
  EXPECT_NE(TextAt(4, 6).find("VSX : Personal Information"), std::string::npos);

  // The same record again adds nothing; the same name with another key
  // is a second record, which the picker lists beside the first.
  script.PushLine("Ada");
  script.PushLine(key);
  const std::string other(64, '0');
  script.PushLine("Ada");
  script.PushLine(other);
  EXPECT_EQ(Run(AddRecordCommand), std::nullopt);
  EXPECT_EQ(Run(AddRecordCommand), std::nullopt);
  EXPECT_EQ(BookBytes(), "Ada\r\n" + key + "\r\nAda\r\n" + other + "\r\n");
  EXPECT_EQ(Folder(), std::vector<std::string>{"records.dat"});
}

// Add a record's refusals, as they show at column 20 from row 10 in white on
// red: titled as the red error boxes of the encrypt command, the key box
// about an associate's key, the name box naming only what can be typed.
TEST_F(AddressBookTest, AddARecordRefusesInRedBoxesOfItsOwn) {
  struct Case {
    std::vector<std::string> lines;  // typed; the box is closed by Esc
    std::string book;                // as it is before; empty: none
    std::vector<const char*> box;
  };
  const Case cases[] = {
      {{""},
       "",
       {"╔════ ERROR ══════════════════════╗", "║      Error in user name!        ║",
        "║   Must be 1 to 20 characters,   ║", "║   not all blanks, no ¢ sign!    ║",
        "╟─────────────────────────────────╢", "║ ESC = CANCEL  ANY KEY = RETYPE  ║",
        "╚═════════════════════════════════╝"}},
      {{"Ada", "0101"},
       "",
       {"╔════ ERROR ══════════════════════╗", "║ Error in associate's public key!║",
        "║   Must only contain 1s and 0s   ║", "║   and must be 64 digits long!   ║",
        "╟─────────────────────────────────╢", "║ ESC = CANCEL  ANY KEY = RETYPE  ║",
        "╚═════════════════════════════════╝"}},
      {{},
       Book(200),
       {"╔════ ERROR ══════════════════════╗", "║   The address book is full!     ║",
        "║  200 records are the most it    ║", "║  holds: delete a record first.  ║",
        "╟─────────────────────────────────╢", "║          PRESS ANY KEY          ║",
        "╚═════════════════════════════════╝"}},
      // A record added would be read as the key of the record the book
      // ends inside: nothing is asked, nothing written.
      {{},
       Book(1) + "\r\n",
       {"╔════ ERROR ══════════════════════╗", "║ The address book ends inside a  ║",
        "║ record. Mend it first: vsx128   ║", "║ book check names the line.      ║",
        "╟─────────────────────────────────╢", "║          PRESS ANY KEY          ║",
        "╚═════════════════════════════════╝"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box[1]);
    if (!c.book.empty()) WriteBook(c.book);
    for (const std::string& line : c.lines) script.PushLine(line);
    script.PushKey(kKeyEsc);
    EXPECT_EQ(Run(AddRecordCommand), std::nullopt);
    if (!c.book.empty()) {
      EXPECT_EQ(BookBytes(), c.book);
      EXPECT_FALSE(script.FrameShowed("Add a record"));
    }
    const Screen* shown = FrameWith(c.box[2]);
    ASSERT_NE(shown, nullptr);
    for (int row = 10; row <= 16; ++row) {
      EXPECT_EQ(CellText(*shown, 20, row, 35), c.box[row - 10]) << "row " << row;
      EXPECT_EQ(shown->At(20, row).attr, 0x4F) << "row " << row;
    }
    script.ClearRecords();
  }
}

TEST_F(AddressBookTest, AddARecordToAFullBookAsksNothingAndWritesNothing) {
  const std::string full = Book(200);
  WriteBook(full);
  script.PushKey('x');  // closes the box
  EXPECT_EQ(Run(AddRecordCommand), std::nullopt);
  EXPECT_EQ(script.PendingKeys(), 0u);
  EXPECT_TRUE(script.FrameShowed("The address book is full!"));
  EXPECT_FALSE(script.FrameShowed("Add a record"));
  ASSERT_FALSE(script.Tones().empty());
  EXPECT_EQ(script.Tones().front().hertz, 700);
  EXPECT_EQ(BookBytes(), full);
  EXPECT_TRUE(MainScreenShown());
}

TEST_F(AddressBookTest, AddARecordWithoutTheFolderIsARunTimeError) {
  ASSERT_EQ(rmdir((driveC + "/vsx10").c_str()), 0);
  script.PushLine("Ada");
  script.PushLine(std::string(64, '1'));
  EXPECT_EQ(Run(AddRecordCommand), std::optional<int>(3));
  EXPECT_EQ(Listing(driveC), std::vector<std::string>{});
}

}  // namespace
}  // namespace vsx
