// Adding a record to the address book, with no screen: Add a record, the
// command line's `book add` and the book import all come through here, so
// that each admits the same records and refuses the same ones.
#pragma once

#include <cstddef>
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
};

// The book's records as the loader counts them, past the 200th too; 0 for
// a book that is not there.
int CountAddressRecords();

// Checks `name` (CP437) and `keyText` (blanks and line breaks are dropped
// from it), then, under the drive lock, reads the book and adds the
// record at its end, the book replaced whole by a new one (made if it is
// missing; see RewriteAppending in dos/file_operations.h), unless
// it is full or the name is in it with another key (and `sameName` is
// kRefuse). Nothing is written on any refusal. A failed file operation is
// a run-time error (thrown) that leaves the book as it was.
AddRecordResult AddAddressRecord(std::string_view name, std::string_view keyText,
                                 SameName sameName = SameName::kRefuse);

// One record for `AddAddressRecords`: a name (CP437) and a key as given.
struct RecordToAdd {
  std::string name;
  std::string keyText;
};

struct AddRecordsResult {
  // Each record's result, in order, up to the first refused one.
  std::vector<AddRecordResult> records;
  // The first record refused, when one was: then nothing was written.
  std::optional<std::size_t> refused;
};

// Adds all of `records` or none: each is held to the rules of
// `AddAddressRecord`, and to the records before it as to those in the
// book, so that a record given twice is added once. Under one hold of the
// drive lock the book is read once and the records added are appended
// in one rewrite of the book, after every check passed.
AddRecordsResult AddAddressRecords(std::span<const RecordToAdd> records,
                                   SameName sameName = SameName::kRefuse);

}  // namespace vsx
