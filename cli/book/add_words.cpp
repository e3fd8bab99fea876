/*
 * Turns the outcome of adding one record into an exit code and a sentence for the user.
 * WordsForAdd prints nothing itself: `book add` shows the text as a result when the code is
 * kExitOk and as a message otherwise.
 */
#include "cli/book/add_words.h"

#include "cli/book/book_lookup.h"
#include "cli/output/exit_codes.h"
#include "cli/output/quoting.h"
#include "cp437/cp437.h"
#include "keys/data/record_rules.h"

namespace vsx {

AddWords WordsForAdd(const AddRecordResult& result, const std::string& shownName,
                     AddSource source) {
  const bool import = source == AddSource::kImport;
  constexpr const char* kMend = "; vsx128 book check names the lines to mend";
  switch (result.outcome) {
    case AddOutcome::kAdded:
      return {kExitOk, "added " + QuotedName(shownName)};
    case AddOutcome::kAlreadyThere:
      // An import counts what it skipped.
      return {kExitOk, std::string(import ? "skipped, " : "") +
                           "already in the book: " + QuotedName(shownName)};
    case AddOutcome::kBadName:
      // A kBadName result has to carry its nameRefusal, which is read here without a test; kBadKey
      // needs its keyRefusal in the same way. Both refusal texts are converted from CP437.
      return {kExitBadCommandLine, Cp437ToUtf8(NameRefusalText(*result.nameRefusal))};
    case AddOutcome::kBadKey:
      return {kExitBadCommandLine, Cp437ToUtf8(KeyRefusalText(*result.keyRefusal))};
    case AddOutcome::kBookFull:
      return {kExitBookFull, "the address book would hold more than " +
                                 std::to_string(kBookRecordLimit) +
                                 " records, the most it can hold; delete one first"};
    case AddOutcome::kNameHasOtherKey:
      // For one record whose name is in slot 2 this reads "this user name is in the book with
      // another key, in slot 2; --same-name adds another record of it".
      return {kExitNameInBook, std::string("this user name is in the book") +
                                   (import ? ", or earlier in the import," : "") +
                                   " with another key, " + InSlots(result.sameName) +
                                   "; --same-name adds another record of it"};
    case AddOutcome::kUnfinishedBook:
      return {kExitDamagedBook, "the address book ends inside a record, at line " +
                                    std::to_string(result.unfinishedLine) +
                                    ", so a record added after it would not read back" + kMend};
    case AddOutcome::kNotReadBack:
      // Here the write has already happened, so the text must not suggest that the book is
      // unchanged.
      return {kExitDamagedBook, std::string(import ? "the records were" : "the record was") +
                                    " written, but the address book does not read back with " +
                                    (import ? "them" : "it") + " at its end" + kMend};
  }
  // Reached only when no case above returned. Without a default label, compilers can warn of an
  // AddOutcome that the switch leaves out.
  return {kExitBadCommandLine, "no record"};
}

}  // namespace vsx
