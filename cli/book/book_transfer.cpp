// vsx128 book export and book import: the address book out as text and in
// again on another machine, through the same rule and the same add of a
// record as book add, all records or none.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "cli/book/add_words.h"
#include "cli/book/book_commands.h"
#include "cli/book/book_lookup.h"
#include "cli/book/book_text.h"
#include "cli/book/record_input.h"
#include "cli/output/exit_codes.h"
#include "cli/output/output.h"
#include "cli/output/quoting.h"
#include "cli/output/standard_streams.h"
#include "cp437/cp437.h"
#include "dos/input_file.h"
#include "dos/resolved_path.h"
#include "dos/run_time_error.h"
#include "keys/data/add_record.h"

namespace vsx {
namespace {

// Far more than a full book in either form takes; more is no export.
constexpr std::size_t kLargestImport = 1024 * 1024;

// A pipe given as FILE: a FIFO, or the /dev/fd/N that a shell's <(cmd)
// names. It is read as standard input is, since the text is all that is
// wanted of it; an input file of the DOS layer opens only files.
class NamedPipe {
 public:
  static std::optional<NamedPipe> Open(const ResolvedPath& path) {
    struct stat st;
    if (!path.host || stat(path.host->c_str(), &st) != 0 || !S_ISFIFO(st.st_mode)) {
      return std::nullopt;
    }
    const int fd = open(path.host->c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) FailFileOperation(errno, path, FileAction::kRead);
    return NamedPipe(fd, path);
  }
  NamedPipe(NamedPipe&& other) noexcept : fd_(std::exchange(other.fd_, -1)), path_(other.path_) {}
  NamedPipe& operator=(NamedPipe&&) = delete;
  ~NamedPipe() {
    if (fd_ >= 0) close(fd_);
  }
  std::size_t Read(std::span<std::uint8_t> out) {
    for (;;) {
      const ssize_t got = read(fd_, out.data(), out.size());
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno != EINTR) FailFileOperation(errno, path_, FileAction::kRead);
    }
  }

 private:
  NamedPipe(int fd, ResolvedPath path) : fd_(fd), path_(std::move(path)) {}
  int fd_;
  ResolvedPath path_;
};

// All of FILE, or of standard input for "-", or nothing past the limit.
std::optional<std::string> ReadImport(const std::string& given) {
  std::optional<ResolvedPath> path;
  if (given != "-") path = ResolveHost(given);
  std::optional<NamedPipe> pipe = path ? NamedPipe::Open(*path) : std::nullopt;
  std::optional<InputFile> file;
  if (path && !pipe) file.emplace(InputFile::Open(*path));
  std::string text;
  std::vector<std::uint8_t> block(64 * 1024);
  for (;;) {
    const std::size_t got = pipe   ? pipe->Read(block)
                            : file ? file->Read(block)
                                   : ReadStandardInput(block);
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
  const Refusable<std::vector<TextRecord>> parsed = ParseBookText(*text);
  if (!parsed) {
    PrintMessage(source, parsed.Why() + "; nothing was imported");
    return kExitBadCommandLine;
  }
  // Every record is checked and each refusal named, so that one run shows
  // all there is to mend in the text; then nothing is written.
  std::vector<std::optional<AddWords>> refusals(parsed->size());
  std::vector<RecordToAdd> records;
  std::vector<std::size_t> lineOf;  // the parsed record of each of `records`
  for (std::size_t i = 0; i < parsed->size(); ++i) {
    Refusable<std::string> name = UserNameFromText((*parsed)[i].name);
    if (!name) {
      refusals[i] = AddWords{kExitBadCommandLine, name.Why()};
      continue;
    }
    records.push_back({std::move(*name), (*parsed)[i].key});
    lineOf.push_back(i);
  }
  const AddRecordsResult result =
      AddAddressRecords(records, invocation.sameName ? SameName::kAdd : SameName::kRefuse);
  std::vector<AddOutcome> outcomes(parsed->size(), AddOutcome::kBadName);
  for (std::size_t r = 0; r < records.size(); ++r) {
    const std::size_t i = lineOf[r];
    outcomes[i] = result.records[r].outcome;
    const AddWords words = WordsForAdd(result.records[r], (*parsed)[i].name, AddSource::kImport);
    if (words.code != kExitOk) refusals[i] = words;
  }
  int code = kExitOk;
  bool bookTold = false;
  for (std::size_t i = 0; i < parsed->size(); ++i) {
    if (!refusals[i]) continue;
    if (code == kExitOk) code = refusals[i]->code;
    // What is wrong with the book is told once, not for each record.
    const bool ofTheBook =
        outcomes[i] == AddOutcome::kUnfinishedBook || outcomes[i] == AddOutcome::kNotReadBack;
    if (ofTheBook && std::exchange(bookTold, true)) continue;
    PrintMessage(source,
                 (ofTheBook ? std::string() : Shown((*parsed)[i]) + ": ") + refusals[i]->text);
  }
  if (code != kExitOk) {
    if (!std::count(outcomes.begin(), outcomes.end(), AddOutcome::kNotReadBack)) {
      PrintMessage(source, "nothing was imported");
    }
    return code;
  }
  int added = 0;
  for (std::size_t r = 0; r < records.size(); ++r) {
    added += result.records[r].outcome == AddOutcome::kAdded ? 1 : 0;
    PrintResult(WordsForAdd(result.records[r], (*parsed)[lineOf[r]].name, AddSource::kImport).text);
  }
  PrintResult("imported: " + std::to_string(added) + " added, " +
              std::to_string(static_cast<int>(parsed->size()) - added) + " skipped");
  return kExitOk;
}

}  // namespace vsx
