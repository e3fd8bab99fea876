#include "keys/data/add_record.h"

#include <algorithm>
#include <string>
#include <utility>

#include "dos/dos_path.h"
#include "dos/drive_lock.h"
#include "dos/file_operations.h"
#include "dos/input_file.h"
#include "keys/data/address_book_file.h"

namespace vsx {
namespace {

struct SurveyedRecord {
  std::string name;
  std::string key;  // its first 64 key characters, as the loader lists them
};

struct SurveyedBook {
  std::vector<SurveyedRecord> records;
  std::size_t unfinishedLine = 0;  // see AddressBookSurvey
};

// The records of the book whose bytes `next()` gives as the loader lists
// them, past the 200th too, and where its readers stop inside a record.
template <typename NextByte>
SurveyedBook SurveyBookBytes(NextByte next) {
  SurveyedBook book;
  LineSource source(next, LineSource<NextByte>::kNoLimit, kBookLineLimit);
  std::size_t line = 0;
  while (!source.AtEnd()) {
    SurveyedRecord record;
    record.name = source.ReadLine(kSlotNameLength);
    ++line;
    if (source.StoppedAtLongLine() || source.AtEnd()) {
      book.unfinishedLine = line;
      return book;
    }
    record.key = source.ReadLine(kKeyCells);
    record.key.resize(kKeyCells, ' ');
    ++line;
    book.records.push_back(std::move(record));
    if (source.StoppedAtLongLine()) {
      book.unfinishedLine = line;
      return book;
    }
  }
  return book;
}

// The same for the book at `path`; none for a book that is not there.
SurveyedBook SurveyBook(const ResolvedPath& path) {
  std::optional<InputFile> file = OpenAddressBook(path);
  if (!file) return {};
  return SurveyBookBytes([&file] { return file->ReadByte(); });
}

// Whether `book` ends, on a whole record, with `added` as they were given.
bool EndsWith(const SurveyedBook& book, std::span<const RecordToAdd> added) {
  if (book.unfinishedLine != 0 || book.records.size() < added.size()) return false;
  const auto tail = book.records.end() - static_cast<std::ptrdiff_t>(added.size());
  return std::equal(added.begin(), added.end(), tail, [](const auto& given, const auto& listed) {
    return given.name == listed.name && given.keyText == listed.key;
  });
}

// The checks that need no book, for one record.
AddRecordResult CheckRecord(const RecordToAdd& record, std::string& digits) {
  AddRecordResult result;
  result.nameRefusal = CheckUserName(record.name);
  if (result.nameRefusal) {
    result.outcome = AddOutcome::kBadName;
    return result;
  }
  PublicKeyCheck key = CheckPublicKey(record.keyText);
  result.keyRefusal = key.refusal;
  if (result.keyRefusal) result.outcome = AddOutcome::kBadKey;
  digits = std::move(key.digits);
  return result;
}

bool Refused(AddOutcome outcome) {
  return outcome != AddOutcome::kAdded && outcome != AddOutcome::kAlreadyThere;
}

}  // namespace

int CountAddressRecords() {
  return SurveyAddressBook().records;
}

AddressBookSurvey SurveyAddressBook() {
  const SurveyedBook book = SurveyBook(Resolve(kAddressBookPath));
  // A book that ends after a name line counts that record, as the loader
  // lists it.
  const std::size_t unfinishedRecord =
      book.unfinishedLine > 0 && book.unfinishedLine % 2 == 1 ? 1 : 0;
  return {static_cast<int>(book.records.size() + unfinishedRecord), book.unfinishedLine};
}

bool BookEndsWithRecords(std::span<const std::uint8_t> book, std::span<const RecordToAdd> records) {
  return EndsWith(SurveyBookBytes(BytesReader{book}), records);
}

AddRecordsResult AddAddressRecords(std::span<const RecordToAdd> records, SameName sameName) {
  AddRecordsResult result;
  std::vector<std::string> digits(records.size());
  bool anyChecked = false;
  for (std::size_t i = 0; i < records.size(); ++i) {
    result.records.push_back(CheckRecord(records[i], digits[i]));
    if (Refused(result.records.back().outcome)) {
      if (!result.refused) result.refused = i;
    } else {
      anyChecked = true;
    }
  }
  if (!anyChecked) return result;
  // The book as it will be, each record added in turn: a later record is
  // held to the earlier ones as to those already in the book, which is the
  // very file the records are then added to.
  const ResolvedPath path = Resolve(kAddressBookPath);
  const DriveLock lock(path);
  SurveyedBook surveyed = SurveyBook(path);
  std::vector<SurveyedRecord>& book = surveyed.records;
  // A name line with no key line is a record to the loader, and to the
  // count of the most records.
  const std::size_t unlisted = surveyed.unfinishedLine % 2 == 1 ? 1 : 0;
  std::vector<RecordToAdd> added;  // each with its digits alone
  for (std::size_t i = 0; i < records.size(); ++i) {
    AddRecordResult& outcome = result.records[i];
    if (Refused(outcome.outcome)) continue;
    bool sameKeyToo = false;
    for (std::size_t slot = 0; slot < book.size(); ++slot) {
      if (book[slot].name != records[i].name) continue;
      outcome.sameName.push_back(static_cast<int>(slot) + 1);
      if (book[slot].key == digits[i]) sameKeyToo = true;
    }
    if (sameKeyToo) {
      outcome.outcome = AddOutcome::kAlreadyThere;
    } else if (book.size() + unlisted >= static_cast<std::size_t>(kBookRecordLimit)) {
      outcome.outcome = AddOutcome::kBookFull;
    } else if (!outcome.sameName.empty() && sameName == SameName::kRefuse) {
      outcome.outcome = AddOutcome::kNameHasOtherKey;
    } else if (surveyed.unfinishedLine != 0) {
      outcome.outcome = AddOutcome::kUnfinishedBook;
      outcome.unfinishedLine = surveyed.unfinishedLine;
    } else {
      book.push_back({records[i].name, digits[i]});
      added.push_back({records[i].name, digits[i]});
    }
    if (Refused(outcome.outcome) && !result.refused) result.refused = i;
  }
  if (result.refused || added.empty()) return result;
  std::string lines;
  for (const RecordToAdd& record : added) lines += record.name + "\r\n" + record.keyText + "\r\n";
  RewriteAppending(path, lines, "\r\n");
  if (!EndsWith(SurveyBook(path), added)) {
    for (std::size_t i = 0; i < records.size(); ++i) {
      if (result.records[i].outcome != AddOutcome::kAdded) continue;
      result.records[i].outcome = AddOutcome::kNotReadBack;
      if (!result.refused) result.refused = i;
    }
  }
  return result;
}

AddRecordResult AddAddressRecord(std::string_view name, std::string_view keyText,
                                 SameName sameName) {
  const RecordToAdd record{std::string(name), std::string(keyText)};
  return AddAddressRecords(std::span(&record, 1), sameName).records.back();
}

}  // namespace vsx
