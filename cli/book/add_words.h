// What the command line says of one record that `book add` or the import
// tried to add: the exit code and the words for each AddOutcome, in one
// place, so that both commands tell the same outcome the same way.
#pragma once

#include <string>

#include "keys/data/add_record.h"

namespace vsx {

// Whom the words are for: one record (`book add`), or one record of an
// import, which is held to the records before it in the import as well.
enum class AddSource { kOneRecord, kImport };

struct AddWords {
  int code;          // kExitOk where the record is in the book now
  std::string text;  // the result line, or else the reason of the refusal
};

// `shownName` is the user name as given (UTF-8), for the result line.
AddWords WordsForAdd(const AddRecordResult& result, const std::string& shownName, AddSource source);

}  // namespace vsx
