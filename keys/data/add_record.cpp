#include "keys/data/add_record.h"

#include <array>
#include <string>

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

// The records of the book at `path` as the loader lists them, past the
// 200th too.
std::vector<SurveyedRecord> SurveyBook(const ResolvedPath& path) {
  std::vector<SurveyedRecord> listed;
  if (!FileExists(path)) return listed;
  InputFile book = InputFile::Open(path);
  const auto next = [&book] { return book.ReadByte(); };
  LineSource source(next, LineSource<decltype(next)>::kNoLimit, kBookLineLimit);
  std::string listedName;
  std::array<char, kKeyCells> listedKey;
  while (!source.AtEnd()) {
    ReadListedRecord(source, listedName, listedKey);
    listed.push_back({listedName, std::string(listedKey.data(), listedKey.size())});
  }
  return listed;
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
  return static_cast<int>(SurveyBook(Resolve(kAddressBookPath)).size());
}

AddRecordsResult AddAddressRecords(std::span<const RecordToAdd> records, SameName sameName) {
  AddRecordsResult result;
  std::vector<std::string> digits(records.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    result.records.push_back(CheckRecord(records[i], digits[i]));
    if (Refused(result.records.back().outcome)) {
      result.refused = i;
      return result;
    }
  }
  // The book as it will be, each record added in turn: a later record is
  // held to the earlier ones as to those already in the book, which is the
  // very file the records are then added to.
  const ResolvedPath path = Resolve(kAddressBookPath);
  const DriveLock lock(path);
  std::vector<SurveyedRecord> book = SurveyBook(path);
  std::string added;
  for (std::size_t i = 0; i < records.size(); ++i) {
    AddRecordResult& outcome = result.records[i];
    bool sameKeyToo = false;
    for (std::size_t slot = 0; slot < book.size(); ++slot) {
      if (book[slot].name != records[i].name) continue;
      outcome.sameName.push_back(static_cast<int>(slot) + 1);
      if (book[slot].key == digits[i]) sameKeyToo = true;
    }
    if (sameKeyToo) {
      outcome.outcome = AddOutcome::kAlreadyThere;
    } else if (book.size() >= static_cast<std::size_t>(kBookRecordLimit)) {
      outcome.outcome = AddOutcome::kBookFull;
    } else if (!outcome.sameName.empty() && sameName == SameName::kRefuse) {
      outcome.outcome = AddOutcome::kNameHasOtherKey;
    } else {
      book.push_back({records[i].name, digits[i]});
      added += records[i].name + "\r\n" + digits[i] + "\r\n";
    }
    if (Refused(outcome.outcome)) {
      result.refused = i;
      return result;
    }
  }
  if (!added.empty()) RewriteAppending(path, added, "\r\n");
  return result;
}

AddRecordResult AddAddressRecord(std::string_view name, std::string_view keyText,
                                 SameName sameName) {
  const RecordToAdd record{std::string(name), std::string(keyText)};
  return AddAddressRecords(std::span(&record, 1), sameName).records.back();
}

}  // namespace vsx
