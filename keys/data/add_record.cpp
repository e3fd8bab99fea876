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

struct BookSurvey {
  int records = 0;
  std::vector<int> sameName;
  bool sameKeyToo = false;
};

// Counts the book's records as the loader counts them (past the 200th too)
// and finds those listed as `name`.
BookSurvey SurveyBook(std::string_view name, std::string_view digits) {
  BookSurvey survey;
  if (!FileExists(kAddressBookPath)) return survey;
  InputFile book = InputFile::Open(kAddressBookPath);
  LineSource source([&book] { return book.ReadByte(); });
  std::string listedName;
  std::array<char, kKeyCells> listedKey;
  while (!source.AtEnd()) {
    ReadListedRecord(source, listedName, listedKey);
    ++survey.records;
    if (listedName != name) continue;
    survey.sameName.push_back(survey.records);
    if (std::string_view(listedKey.data(), listedKey.size()) == digits) survey.sameKeyToo = true;
  }
  return survey;
}

}  // namespace

int CountAddressRecords() {
  return SurveyBook({}, {}).records;
}

AddRecordResult AddAddressRecord(std::string_view name, std::string_view keyText,
                                 SameName sameName) {
  AddRecordResult result;
  result.nameRefusal = CheckUserName(name);
  if (result.nameRefusal) {
    result.outcome = AddOutcome::kBadName;
    return result;
  }
  const PublicKeyCheck key = CheckPublicKey(keyText);
  result.keyRefusal = key.refusal;
  if (result.keyRefusal) {
    result.outcome = AddOutcome::kBadKey;
    return result;
  }
  const DriveLock lock(kAddressBookPath);
  const BookSurvey survey = SurveyBook(name, key.digits);
  result.sameName = survey.sameName;
  if (survey.sameKeyToo) {
    result.outcome = AddOutcome::kAlreadyThere;
  } else if (survey.records >= kBookRecordLimit) {
    result.outcome = AddOutcome::kBookFull;
  } else if (!survey.sameName.empty() && sameName == SameName::kRefuse) {
    result.outcome = AddOutcome::kNameHasOtherKey;
  } else {
    AppendToFile(kAddressBookPath, std::string(name) + "\r\n" + key.digits + "\r\n");
  }
  return result;
}

}  // namespace vsx
