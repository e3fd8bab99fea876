// vsx128 book export and book import: the address book out as text and in
// again on another machine, through the same rule and the same add of a
// record as book add, all records or none.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "cli/book_lookup.h"
#include "cli/book_text.h"
#include "cli/exit_codes.h"
#include "cli/output.h"
#include "cli/quoting.h"
#include "cli/record_input.h"
#include "cli/standard_streams.h"
#include "cli/subcommands.h"
#include "cp437/cp437.h"
#include "dos/input_file.h"
#include "dos/resolved_path.h"
#include "keys/data/add_record.h"

namespace vsx {
namespace {

// Far more than a full book in either form takes; more is no export.
constexpr std::size_t kLargestImport = 1024 * 1024;

// All of FILE, or of standard input for "-", or nothing past the limit.
std::optional<std::string> ReadImport(const std::string& given) {
  std::optional<InputFile> file;
  if (given != "-") file.emplace(InputFile::Open(ResolveHost(given)));
  std::string text;
  std::vector<std::uint8_t> block(64 * 1024);
  for (;;) {
    const std::size_t got = file ? file->Read(block) : ReadStandardInput(block);
    if (got == 0) return text;
    text.append(reinterpret_cast<const char*>(block.data()), got);
    if (text.size() > kLargestImport) return std::nullopt;
  }
}

std::string Shown(const TextRecord& record) {
  return "record of line " + std::to_string(record.line) + " (" + QuotedName(record.name) + ")";
}

}  // namespace

int ExportBook(const Invocation& invocation) {
  const AddressBookSlots book = LoadBook();
  // A damaged record is named, as by `book`, and left out, so that an
  // import never takes it for a record.
  std::vector<int> damaged;
  const int code = ReportBookDamage(&damaged);
  if (invocation.json) {
    PrintResult(BookAsJson(book, damaged));
  } else if (std::string lines = BookAsLines(book, damaged); !lines.empty()) {
    lines.pop_back();  // PrintResult ends the last line
    PrintResult(lines);
  }
  return code;
}

int ImportBook(const Invocation& invocation) {
  const std::string& given = invocation.name;
  const std::string source = given == "-" ? kStandardInputName : given;
  const std::optional<std::string> text = ReadImport(given);
  if (!text) {
    PrintMessage(source, "longer than any exported book (" + std::to_string(kLargestImport) +
                             " bytes); nothing was imported");
    return kExitBadCommandLine;
  }
  std::string why;
  const std::optional<std::vector<TextRecord>> parsed = ParseBookText(*text, why);
  if (!parsed) {
    PrintMessage(source, why + "; nothing was imported");
    return kExitBadCommandLine;
  }
  std::vector<RecordToAdd> records;
  for (const TextRecord& record : *parsed) {
    std::optional<std::string> name = UserNameFromText(record.name, why);
    if (!name) {
      PrintMessage(source, Shown(record) + ": " + why + "; nothing was imported");
      return kExitBadCommandLine;
    }
    records.push_back({std::move(*name), record.key});
  }
  const AddRecordsResult result =
      AddAddressRecords(records, invocation.sameName ? SameName::kAdd : SameName::kRefuse);
  if (result.refused) {
    const TextRecord& record = (*parsed)[*result.refused];
    const AddRecordResult& refusal = result.records.back();
    std::string reason;
    int code = kExitBadCommandLine;
    switch (refusal.outcome) {
      case AddOutcome::kAdded:
      case AddOutcome::kAlreadyThere:
        break;
      case AddOutcome::kBadName:
        reason = Cp437ToUtf8(NameRefusalText(*refusal.nameRefusal));
        break;
      case AddOutcome::kBadKey:
        reason = Cp437ToUtf8(KeyRefusalText(*refusal.keyRefusal));
        break;
      case AddOutcome::kBookFull:
        reason = "the address book would hold more than " + std::to_string(kBookRecordLimit) +
                 " records, the most it can hold";
        code = kExitBookFull;
        break;
      case AddOutcome::kNameHasOtherKey:
        reason =
            "this user name is in the book, or earlier in the import, with another key, in slots " +
            SlotList(refusal.sameName) + "; --same-name adds it as another record";
        code = kExitNameInBook;
        break;
    }
    PrintMessage(source, Shown(record) + ": " + reason + "; nothing was imported");
    return code;
  }
  int added = 0;
  for (std::size_t i = 0; i < parsed->size(); ++i) {
    const bool isNew = result.records[i].outcome == AddOutcome::kAdded;
    added += isNew ? 1 : 0;
    PrintResult((isNew ? "added " : "skipped, already in the book: ") +
                QuotedName((*parsed)[i].name));
  }
  PrintResult("imported: " + std::to_string(added) + " added, " +
              std::to_string(static_cast<int>(parsed->size()) - added) + " skipped");
  return kExitOk;
}

}  // namespace vsx
