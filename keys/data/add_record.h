// Adding a record to the address book, with no screen: Add a record, the
// command line's `book add` and the book import all come through here, so
// that each admits the same records and refuses the same ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "keys/data/book_slots.h"
#include "keys/data/record_rules.h"

namespace vsx {

// The most records a book holds: the picker's slots. A record beyond them
// could be neither chosen nor deleted.
inline constexpr int kBookRecordLimit = kBookSlots;

enum class AddOutcome {
  kAdded,
  kAlreadyThere,     // a record of this name and key is in the book; none added
  kBadName,          // see CheckUserName
  kBadKey,           // see CheckPublicKey
  kBookFull,         // the book holds 200 records already
  kNameHasOtherKey,  // the name is in the book with another key
  kUnfinishedBook,   // the book ends inside a record: one added would not read back
  kNotReadBack,      // written, but the book does not read back with it at its end
};

// Whether a name already in the book with another key is refused or taken
// as a second record of that name.
enum class SameName { kRefuse, kAdd };

struct AddRecordResult {
  AddOutcome outcome = AddOutcome::kAdded;
  std::optional<NameRefusal> nameRefusal;
  std::optional<KeyRefusal> keyRefusal;
  // The records of this name in the book before the add (1-based, as the
  // loader counts them).
  std::vector<int> sameName;
  // For kUnfinishedBook: the line of the book (1-based) where its readers
  // stop inside a record (see `SurveyAddressBook`).
  std::size_t unfinishedLine = 0;
};

// The book's records as the loader counts them, past the 200th too; 0 for
// a book that is not there.
int CountAddressRecords();

// What an add needs to know of the book before it asks for a record: how
// many records it holds, and whether a record added at its end would read
// back as a record of its own. That fails where the readers stop inside a
// record: after a name line with no key line (a trailing empty line, as an
// editor leaves one, or any stray line), or at a line longer than any
// reader takes, past which nothing is read. `unfinishedLine` is that line
// (1-based), or 0 for a book that ends on a whole record. A last line
// without its line end is no such ending: the add puts the line end there.
struct AddressBookSurvey {
  int records = 0;
  std::size_t unfinishedLine = 0;
};
AddressBookSurvey SurveyAddressBook();

// Checks `name` (CP437) and `keyText` (blanks and line breaks are dropped
// from it), then, under the drive lock, reads the book and adds the
// record at its end, the book replaced whole by a new one (made if it is
// missing; see RewriteAppending in dos/file_operations.h), unless
// it is full, ends inside a record, or holds the name with another key
// (and `sameName` is kRefuse). Nothing is written on any refusal. A failed file operation is
// a run-time error (thrown) that leaves the book as it was.
AddRecordResult AddAddressRecord(std::string_view name, std::string_view keyText,
                                 SameName sameName = SameName::kRefuse);

// One record for `AddAddressRecords`: a name (CP437) and a key as given.
struct RecordToAdd {
  std::string name;
  std::string keyText;
};

// Whether the book of bytes `book` ends, on a whole record, with
// `records` as the loader lists them, each name whole and each key its 64
// digits alone: the reading back of an add, which calls nothing added that
// does not end the book so.
bool BookEndsWithRecords(std::span<const std::uint8_t> book, std::span<const RecordToAdd> records);

struct AddRecordsResult {
  // Each record's result, in order.
  std::vector<AddRecordResult> records;
  // The first record refused, when one was: then nothing was written. Or
  // the first of kNotReadBack, whose records were written.
  std::optional<std::size_t> refused;
};

// Adds all of `records` or none: each is held to the rules of
// `AddAddressRecord`, and to the records before it as to those in the
// book, so that a record given twice is added once. Every record is
// checked, a refused one taken as not there for those after it, so that
// one call finds every record to mend. Under one hold of the drive lock
// the book is read once, the records added are appended in one rewrite of
// the book, after every check passed, and the book is read again: each
// record added must be listed at its end as it was given, or it is
// kNotReadBack.
AddRecordsResult AddAddressRecords(std::span<const RecordToAdd> records,
                                   SameName sameName = SameName::kRefuse);

}  // namespace vsx
