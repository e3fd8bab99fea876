// The one rule for user names and public keys, and the add of a record that
// every door of the book goes through.
#include "keys/data/record_rules.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "keys/data/add_record.h"
#include "keys/data/address_book_file.h"
#include "keys/data/book_check.h"
#include "tests/support/program_test.h"

namespace vsx {
namespace {

using testing::ProgramTest;

const std::string kKeyA(64, '0');
// Differs from kKeyA in its first half only; both are valid keys, so they can clash under one
// name.
const std::string kKeyB = std::string(32, '1') + std::string(32, '0');

// The byte and position are compared only for kRefusedByte. The position counts from 1: in "AB\r"
// the carriage return stands at 3.
struct NameCase {
  const char* intent;
  std::string name;
  std::optional<NameFault> fault;  // nothing: admitted
  std::uint8_t byte = 0;
  std::size_t position = 0;
};

TEST(UserNameRuleTest, AdmitsPrintableCp437UpToTwentyAndRefusesTheRest) {
  // A refused byte outranks the length: 25 letters and a line feed are reported as code 10 at
  // position 26, not as too long. The NUL case gives its length because a plain literal would end
  // at the NUL.
  const std::vector<NameCase> cases = {
      {"a plain name", "Alice", std::nullopt},
      {"20 characters, the most", std::string(20, 'x'), std::nullopt},
      {"letters above 127 the header carries", "\x80\x9a\xe1\xff", std::nullopt},
      {"blanks inside a name", " A B ", std::nullopt},
      {"empty", "", NameFault::kEmpty},
      {"21 characters is refused, not cut", std::string(21, 'x'), NameFault::kTooLong},
      {"blanks only read as an empty slot", std::string(20, ' '), NameFault::kOnlyBlanks},
      {"a line feed splits the record", "A\nB", NameFault::kRefusedByte, 10, 2},
      {"a carriage return too", "AB\r", NameFault::kRefusedByte, 13, 3},
      {"NUL", std::string("A\0B", 3), NameFault::kRefusedByte, 0, 2},
      {"ESC, the header's separator", "\x1b[2J", NameFault::kRefusedByte, 27, 1},
      {"DEL", "A\x7f", NameFault::kRefusedByte, 127, 2},
      {"155 shifts onto the separator", "Cent\x9b", NameFault::kRefusedByte, 155, 5},
      {"a refused byte is named before the length", std::string(25, 'x') + "\n",
       NameFault::kRefusedByte, 10, 26},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.intent);
    const std::optional<NameRefusal> refusal = CheckUserName(c.name);
    ASSERT_EQ(refusal.has_value(), c.fault.has_value());
    if (!refusal) continue;
    EXPECT_EQ(refusal->fault, *c.fault);
    if (refusal->fault != NameFault::kRefusedByte) continue;
    EXPECT_EQ(refusal->byte, c.byte);
    EXPECT_EQ(refusal->position, c.position);
    // The blank after the number keeps a longer one from matching, as "code 15" would be found in
    // "code 155".
    EXPECT_NE(NameRefusalText(*refusal).find("code " + std::to_string(c.byte) + " "),
              std::string::npos);
  }
}

// The digits field counts the 0s and 1s in the text, whatever else it holds. In "12345abc" before
// 56 zeros only the 1 counts, which makes 57, and the first byte refused is the '2'.
struct KeyCase {
  const char* intent;
  std::string text;
  std::optional<KeyFault> fault;
  std::size_t digits = 64;
  std::uint8_t byte = 0;
};

TEST(PublicKeyRuleTest, SixtyFourDigitsOnceBlanksAndLineBreaksAreDropped) {
  // With a form feed amid 64 digits the count is right and the key is still refused, so a stray
  // byte is a fault of its own, whatever the length.
  const std::vector<KeyCase> cases = {
      {"64 digits", kKeyB, std::nullopt},
      {"as the screen shows it, two lines of 32",
       kKeyB.substr(0, 32) + "\r\n" + kKeyB.substr(32) + "\r\n", std::nullopt},
      {"in groups with blanks and a tab", "0000 1111\t" + std::string(56, '1'), std::nullopt},
      {"63 digits", std::string(63, '1'), KeyFault::kWrongLength, 63},
      {"65 digits", std::string(65, '0'), KeyFault::kWrongLength, 65},
      {"empty", "", KeyFault::kWrongLength, 0},
      {"a letter among 64 digits", "12345abc" + std::string(56, '0'), KeyFault::kNotDigit, 57, '2'},
      {"a form feed is not a blank", std::string(32, '0') + "\f" + std::string(32, '0'),
       KeyFault::kNotDigit, 64, '\f'},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.intent);
    const PublicKeyCheck check = CheckPublicKey(c.text);
    ASSERT_EQ(check.refusal.has_value(), c.fault.has_value());
    if (!check.refusal) {
      // An admitted key comes back with its blanks and line breaks removed, and KeyFromDigits must
      // take that form.
      EXPECT_TRUE(KeyFromDigits(check.digits));
      continue;
    }
    EXPECT_EQ(check.refusal->fault, *c.fault);
    EXPECT_EQ(check.refusal->digits, c.digits);
    if (*c.fault == KeyFault::kNotDigit) {
      EXPECT_EQ(check.refusal->byte, c.byte);
    }
  }
}

class AddRecordTest : public ProgramTest {
 protected:
  std::string BookBytes() const {
    const std::string path = Host(kAddressBookPath);
    return Exists(path) ? ReadFile(path) : "<none>";
  }
  void WriteBook(const std::string& bytes) { WriteFile(Host(kAddressBookPath), bytes); }
};

TEST_F(AddRecordTest, WritesTheDigitsAloneAndNothingOnARefusal) {
  EXPECT_EQ(AddAddressRecord("Bad\nName", kKeyA).outcome, AddOutcome::kBadName);
  EXPECT_EQ(AddAddressRecord("Ann", "12345abc").outcome, AddOutcome::kBadKey);
  EXPECT_EQ(BookBytes(), "<none>");

  // The key comes in on two lines and is stored on one: a line break kept inside it would make its
  // second half the name of another record.
  EXPECT_EQ(AddAddressRecord("Ann", kKeyB.substr(0, 32) + "\r\n" + kKeyB.substr(32)).outcome,
            AddOutcome::kAdded);
  EXPECT_EQ(BookBytes(), "Ann\r\n" + kKeyB + "\r\n");
}

TEST_F(AddRecordTest, ANameWithAnotherKeyIsRefusedUnlessAskedFor) {
  ASSERT_EQ(AddAddressRecord("Ann", kKeyA).outcome, AddOutcome::kAdded);
  ASSERT_EQ(AddAddressRecord("Bo", kKeyA).outcome, AddOutcome::kAdded);

  // Bo holds the same key as Ann, which is no clash; one name with two keys is. The sameName list
  // gives the numbers of the records in the way, counted from 1.
  const AddRecordResult refused = AddAddressRecord("Ann", kKeyB);
  EXPECT_EQ(refused.outcome, AddOutcome::kNameHasOtherKey);
  EXPECT_EQ(refused.sameName, std::vector<int>{1});
  // Another case is another name.
  EXPECT_EQ(AddAddressRecord("ann", kKeyB).outcome, AddOutcome::kAdded);
  const std::string three = BookBytes();
  // The same record again adds nothing, asked for or not.
  EXPECT_EQ(AddAddressRecord("Ann", kKeyA, SameName::kAdd).outcome, AddOutcome::kAlreadyThere);
  EXPECT_EQ(BookBytes(), three);

  // With SameName::kAdd the second Ann goes in at the end and the first stays, so a name can stand
  // in the book twice.
  EXPECT_EQ(AddAddressRecord("Ann", kKeyB, SameName::kAdd).outcome, AddOutcome::kAdded);
  EXPECT_EQ(BookBytes(), three + "Ann\r\n" + kKeyB + "\r\n");
}

TEST_F(AddRecordTest, TheTwoHundredFirstRecordIsRefusedAsTheLoaderCountsThem) {
  std::string book;
  // The loop stops one short of the limit and writes 199 records, so the single Q makes the 200th.
  for (int n = 1; n < kBookRecordLimit; ++n) {
    book += 'P';
    book += std::to_string(n);
    book += "\r\n" + kKeyA + "\r\n";
  }
  // The last record of a damaged book lacks its key line: it still counts.
  WriteBook(book + "Q");
  // The book also ends inside a record here, yet the full book is what is reported.
  EXPECT_EQ(AddAddressRecord("Ann", kKeyA).outcome, AddOutcome::kBookFull);
  EXPECT_EQ(BookBytes(), book + "Q");

  WriteBook(book);
  EXPECT_EQ(AddAddressRecord("Ann", kKeyA).outcome, AddOutcome::kAdded);
  AddressBookSlots listed;
  LoadAddressBook(listed);
  EXPECT_EQ(listed.recordCount, kBookRecordLimit);
  // The names array is indexed from 0, so slot 200 is entry 199.
  EXPECT_EQ(listed.names[kBookRecordLimit - 1], "Ann");
  EXPECT_EQ(AddAddressRecord("Bo", kKeyA).outcome, AddOutcome::kBookFull);
}

}  // namespace
}  // namespace vsx

namespace vsx {
namespace {

struct DamageCase {
  const char* intent;
  std::string book;
  // kind, line and record of each damage, in order
  std::vector<std::tuple<BookDamageKind, std::size_t, int>> damage;
};

// The book import: every record is held to the book and to the records
// before it, and one refusal anywhere writes none of them.
TEST_F(AddRecordTest, SeveralRecordsGoInAllOrNone) {
  ASSERT_EQ(AddAddressRecord("Ann", kKeyA).outcome, AddOutcome::kAdded);
  const std::string one = BookBytes();
  const auto add = [](std::vector<RecordToAdd> records, SameName sameName = SameName::kRefuse) {
    return AddAddressRecords(records, sameName);
  };

  // A refusal after records that would go in: nothing of them.
  for (const auto& [records, refusedAt, outcome] :
       std::vector<std::tuple<std::vector<RecordToAdd>, std::size_t, AddOutcome>>{
           {{{"Bo", kKeyA}, {"Ann", kKeyB}}, 1, AddOutcome::kNameHasOtherKey},
           {{{"Bo", kKeyA}, {"Bo", kKeyB}}, 1, AddOutcome::kNameHasOtherKey},
           {{{"Bo", kKeyA}, {"Cy", "0101"}}, 1, AddOutcome::kBadKey},
           {{{"Bo", kKeyA}, {"C\ry", kKeyA}}, 1, AddOutcome::kBadName},
       }) {
    // In these lists the refused record is also the last. The second list clashes only with
    // itself: Bo is not in the book, but the Bo ahead of it in the list has another key.
    const AddRecordsResult result = add(records);
    ASSERT_TRUE(result.refused);
    EXPECT_EQ(*result.refused, refusedAt);
    EXPECT_EQ(result.records.back().outcome, outcome);
    EXPECT_EQ(BookBytes(), one);
  }

  // Records there already, or given twice, are skipped; the others go in
  // with one write, in their order.
  const AddRecordsResult result =
      add({{"Bo", kKeyB}, {"Ann", kKeyA}, {"Bo", kKeyB}, {"Cy", kKeyA}});
  // kAlreadyThere is no refusal, so it does not stop the rest. Ann is skipped because of the book,
  // the second Bo because of the one before it in the list.
  EXPECT_FALSE(result.refused);
  std::vector<AddOutcome> outcomes;
  for (const AddRecordResult& r : result.records) outcomes.push_back(r.outcome);
  EXPECT_EQ(outcomes, (std::vector<AddOutcome>{AddOutcome::kAdded, AddOutcome::kAlreadyThere,
                                               AddOutcome::kAlreadyThere, AddOutcome::kAdded}));
  EXPECT_EQ(BookBytes(), one + "Bo\r\n" + kKeyB + "\r\nCy\r\n" + kKeyA + "\r\n");
  // Bo has kKeyB in the book by now, so this other key goes in only because kAdd asks for it.
  EXPECT_EQ(add({{"Bo", kKeyA}}, SameName::kAdd).records.back().outcome, AddOutcome::kAdded);
}

// A record added where the book's readers stop inside a record would be
// read as the key of that record, shifted by a line: such a book takes no
// record, from one add or an import, and stays byte for byte. A last line
// that only lacks its line end gets one, and the record after it reads
// back as its own.
TEST_F(AddRecordTest, ABookThatEndsInsideARecordTakesNoRecord) {
  const std::string rec = "Ann\r\n" + kKeyB + "\r\n";
  struct Case {
    const char* intent;
    std::string book;
    // Where the unfinished part starts: the name line if its key line is missing, or the line
    // itself if it is too long to read.
    std::size_t unfinishedLine;  // 0: the add goes in
  };
  const Case cases[] = {
      {"a trailing empty line, as an editor leaves it", "Bob\n" + kKeyB + "\n\n", 3},
      {"a name with no key line", rec + "Bo\r\n", 3},
      {"trailing garbage without a line end", rec + "#~", 3},
      {"a line past any reader's, records after it", rec + std::string(2000, 'x') + "\r\n" + rec,
       3},
      {"a key line past any reader's", "Bo\r\n" + std::string(2000, '1') + "\r\n", 2},
      {"a last line with no line end", rec + "Bo\r\n" + kKeyB, 0},
      {"an empty book", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.intent);
    WriteBook(c.book);
    EXPECT_EQ(SurveyAddressBook().unfinishedLine, c.unfinishedLine);
    // The pair goes first, so where the book takes records, Cy is already in it when the single
    // add runs, and that add must find it.
    const AddRecordsResult both =
        AddAddressRecords(std::vector<RecordToAdd>{{"Cy", kKeyA}, {"Di", kKeyA}});
    const AddRecordResult one = AddAddressRecord("Cy", kKeyA);
    if (c.unfinishedLine != 0) {
      ASSERT_TRUE(both.refused);
      // The fault lies in the book, not in a record, so the refusal falls on the first record and
      // each result carries the same line.
      EXPECT_EQ(*both.refused, 0u);
      for (const AddRecordResult& r : {both.records[0], both.records[1], one}) {
        EXPECT_EQ(r.outcome, AddOutcome::kUnfinishedBook);
        EXPECT_EQ(r.unfinishedLine, c.unfinishedLine);
      }
      EXPECT_EQ(BookBytes(), c.book);
      continue;
    }
    EXPECT_FALSE(both.refused);
    EXPECT_EQ(one.outcome, AddOutcome::kAlreadyThere);
    AddressBookSlots listed;
    LoadAddressBook(listed);
    ASSERT_GE(listed.recordCount, 2);
    // SlotName and SlotKey count from 1: Di is in the last slot and Cy in the one before. In the
    // empty book these become slots 2 and 1.
    EXPECT_EQ(SlotName(listed, listed.recordCount - 1), "Cy");
    EXPECT_EQ(SlotKey(listed, listed.recordCount), kKeyA);
    // The old bytes must still open the file; a missing line end is added after them, not by
    // rewriting them.
    EXPECT_EQ(BookBytes().substr(0, c.book.size()), c.book);
  }
}

// The reading back after an add: a record counts as added only where the
// loader lists it, as given, at the book's end.
TEST(ReadBackTest, ABookEndsWithTheRecordsAddedOnlyWhereTheLoaderListsThem) {
  const std::string carol = "Carol\r\n" + kKeyA + "\r\n";
  const std::string dave = "Dave\r\n" + kKeyB + "\r\n";
  const std::vector<RecordToAdd> added = {{"Carol", kKeyA}, {"Dave", kKeyB}};
  struct Case {
    const char* intent;
    std::string book;
    bool endsWithThem;
  };
  // After a stray empty line the pairs slip by one: the empty line is a name with "Carol" as its
  // key, then kKeyA is a name with "Dave" as its key. The right bytes are all there, but no record
  // reads as Carol or Dave. A stray "x" at the end counts as one more record, so Dave is no longer
  // the last.
  const Case cases[] = {
      {"after a whole record", "Bob\r\n" + kKeyB + "\r\n" + carol + dave, true},
      {"alone", carol + dave, true},
      {"shifted by a trailing empty line", "Bob\n" + kKeyB + "\n\n" + carol + dave, false},
      {"in the other order", dave + carol, false},
      {"the last one missing", carol, false},
      {"another key", carol + "Dave\r\n" + kKeyA + "\r\n", false},
      {"a stray line after them", carol + dave + "x\r\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.intent);
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(c.book.data()),
                                              c.book.size());
    EXPECT_EQ(BookEndsWithRecords(bytes, added), c.endsWithThem);
  }
}

// An import names every record to mend at once: each is checked, and one
// refused is not there for those after it. Nothing is written.
TEST_F(AddRecordTest, EveryRecordOfAnImportIsChecked) {
  ASSERT_EQ(AddAddressRecord("Ann", kKeyA).outcome, AddOutcome::kAdded);
  const std::string one = BookBytes();
  // The first Cy fails on its key and leaves the name free, so the second passes. The last Cy then
  // clashes with that second one.
  const AddRecordsResult result = AddAddressRecords(std::vector<RecordToAdd>{
      {"Cy", "0101"}, {"Cy", kKeyB}, {"Ann", kKeyB}, {"B\ro", kKeyA}, {"Cy", kKeyA}});
  ASSERT_TRUE(result.refused);
  EXPECT_EQ(*result.refused, 0u);
  std::vector<AddOutcome> outcomes;
  for (const AddRecordResult& r : result.records) outcomes.push_back(r.outcome);
  // kAdded here means only that the record passed its checks; the refusals beside it keep the
  // whole import out of the file.
  EXPECT_EQ(outcomes, (std::vector<AddOutcome>{AddOutcome::kBadKey, AddOutcome::kAdded,
                                               AddOutcome::kNameHasOtherKey, AddOutcome::kBadName,
                                               AddOutcome::kNameHasOtherKey}));
  EXPECT_EQ(result.records[2].sameName, std::vector<int>{1});
  // Ann is record 1, so the Cy that passed counts as record 2, a number it has only within this
  // import.
  EXPECT_EQ(result.records[4].sameName, std::vector<int>{2});
  EXPECT_EQ(BookBytes(), one);
}

// The import that would pass the 200th record adds none, even those that
// would fit.
TEST_F(AddRecordTest, AnImportPastTheLastSlotAddsNone) {
  std::string book;
  for (int n = 1; n < kBookRecordLimit; ++n) {
    book.append("P").append(std::to_string(n)).append("\r\n").append(kKeyA).append("\r\n");
  }
  WriteBook(book);
  const AddRecordsResult result =
      AddAddressRecords(std::vector<RecordToAdd>{{"Ann", kKeyA}, {"Bo", kKeyA}});
  ASSERT_TRUE(result.refused);
  // 199 records leave one slot: Ann would be the 200th and Bo the 201st, so the refusal names
  // index 1.
  EXPECT_EQ(*result.refused, 1u);
  EXPECT_EQ(result.records.back().outcome, AddOutcome::kBookFull);
  EXPECT_EQ(BookBytes(), book);
}

TEST(BookDamageTest, NamesEachLineThatNoDoorWrites) {
  const std::string key(64, '1');
  const std::string rec = "Ann\r\n" + key + "\r\n";
  std::string full;
  for (int n = 0; n < 201; ++n) full += rec;
  // A stored key must be its 64 digits alone, so blanks that CheckPublicKey drops from typed input
  // are damage here. A line past the limit ends the reading, so nothing after it is reported. CR
  // LF, a lone LF and a lone CR each end a line; a last line with none of them is a finding.
  const std::vector<DamageCase> cases = {
      {"a sound book", rec + rec, {}},
      {"an empty book", "", {}},
      {"an odd number of lines", rec + "Bo\r\n", {{BookDamageKind::kMissingKey, 3, 2}}},
      {"a short key", "Bo\r\n0101\r\n" + rec, {{BookDamageKind::kBadKey, 2, 1}}},
      {"a key as typed with blanks",
       rec + "Bo\r\n" + key.substr(0, 32) + " " + key.substr(32) + "\r\n",
       {{BookDamageKind::kBadKey, 4, 2}}},
      {"a last line with no line end, as a hand edit leaves it",
       rec + "Bo\r\n" + key,
       {{BookDamageKind::kNoFinalLineEnd, 4, 2}}},
      {"a lone CR ends the last line", rec + "Bo\r\n" + key + "\r", {}},
      {"a long name, its key sound",
       std::string(21, 'n') + "\r\n" + key + "\r\n",
       {{BookDamageKind::kBadName, 1, 1}}},
      {"an empty name with an empty key",
       "\r\n\r\n",
       {{BookDamageKind::kBadName, 1, 1}, {BookDamageKind::kBadKey, 2, 1}}},
      {"a lone LF ends a line too, and a name holding 155",
       "Cent\x9b\n" + key + "\n",
       {{BookDamageKind::kBadName, 1, 1}}},
      {"a control byte far past the 20th",
       std::string(40, 'n') + "\x01\r\n" + key + "\n",
       {{BookDamageKind::kBadName, 1, 1}}},
      {"more than 200 records", full, {{BookDamageKind::kPastLastSlot, 401, 201}}},
      {"a name line past any reader's, where reading stops",
       rec + std::string(kBookLineLimit + 1, 'n') + "\r\n" + rec,
       {{BookDamageKind::kLineTooLong, 3, 2}}},
      {"a key line past any reader's",
       rec + "Bo\r\n" + std::string(2000, '1') + "\r\n" + rec,
       {{BookDamageKind::kLineTooLong, 4, 2}}},
  };
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.intent);
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(c.book.data()),
                                              c.book.size());
    const std::vector<BookDamage> found = FindBookDamage(BytesReader{bytes});
    std::vector<std::tuple<BookDamageKind, std::size_t, int>> got;
    // The order counts too: an empty name is listed before the empty key under it.
    for (const BookDamage& d : found) got.emplace_back(d.kind, d.line, d.record);
    EXPECT_EQ(got, c.damage);
  }
  // The text names the line, the record and what is wrong.
  const std::string a(40, 'n');
  const std::string withControl = a + "\x01";
  const std::vector<BookDamage> found = FindBookDamage(BytesReader{
      std::span(reinterpret_cast<const std::uint8_t*>(withControl.data()), withControl.size())});
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(BookDamageText(found[0]),
            "line 1 (record 1): the user name holds character code 1 (a control character) at "
            "position 41, and no user name may hold one");
  EXPECT_EQ(BookDamageText(found[1]),
            "line 1 (record 1): the book ends after this user name, with no key line, so a "
            "record added after it would not read back");
  EXPECT_EQ(BookDamageText(found[2]), "line 1 (record 1): the book's last line has no line end");
}

}  // namespace
}  // namespace vsx
