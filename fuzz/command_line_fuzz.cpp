// Any argument vector, NUL-separated in the input, read by both parsers of
// the command line. Beyond not crashing or hanging: each parse gives the
// same answer twice; a refusal is one line of plain text, whatever bytes
// the arguments hold, since it goes to a terminal as it is; an accepted
// invocation holds to its own rules (a --slot in range, files, options and
// standard input only where the command takes them, operands as given);
// and the invocation written back as a plain argument vector parses to
// itself.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/args/arguments.h"
#include "cli/args/program_arguments.h"
#include "cli/output/quoting.h"

namespace {

using vsx::Invocation;
using vsx::Subcommand;

bool Same(const Invocation& a, const Invocation& b) {
  return a.subcommand == b.subcommand && a.name == b.name && a.key == b.key &&
         a.recordFromInput == b.recordFromInput && a.keyFromInput == b.keyFromInput &&
         a.slot == b.slot && a.files == b.files && a.fromInput == b.fromInput &&
         a.output == b.output && a.storedName == b.storedName && a.json == b.json &&
         a.names == b.names && a.yes == b.yes && a.keep == b.keep && a.force == b.force &&
         a.sameName == b.sameName;
}

template <typename T>
bool OneOf(T s, std::initializer_list<T> allowed) {
  return std::find(allowed.begin(), allowed.end(), s) != allowed.end();
}

bool Given(std::span<const std::string_view> args, std::string_view value) {
  return std::find(args.begin(), args.end(), value) != args.end();
}

// Whether `value` was given as an argument of its own or after an option's
// '='.
bool Gave(std::span<const std::string_view> args, std::string_view value) {
  for (const std::string_view arg : args) {
    if (arg == value || (arg.size() > value.size() && arg.ends_with(value) &&
                         arg[arg.size() - value.size() - 1] == '=')) {
      return true;
    }
  }
  return false;
}

// An argument vector that asks for `invocation` in one spelling: the
// command words, each option apart from its value, "--", the operands.
std::vector<std::string> Spelt(const Invocation& in) {
  using enum Subcommand;
  struct Words {
    Subcommand subcommand;
    std::vector<std::string> words;
  };
  const Words kWords[] = {
      {kKey, {"key"}},
      {kKeyNew, {"key", "new"}},
      {kKeyRestore, {"key", "restore"}},
      {kBook, {"book"}},
      {kBookAdd, {"book", "add"}},
      {kBookDelete, {"book", "delete"}},
      {kBookCheck, {"book", "check"}},
      {kBookExport, {"book", "export"}},
      {kBookImport, {"book", "import"}},
      {kInfo, {"info"}},
      {kEncrypt, {"encrypt"}},
      {kDecrypt, {"decrypt"}},
      {kHelp, {"key", "--help"}},
  };
  std::vector<std::string> args;
  for (const Words& each : kWords) {
    if (each.subcommand == in.subcommand) args = each.words;
  }
  if (in.subcommand == kHelp) return args;
  if (in.subcommand == kEncrypt) args.insert(args.end(), {"--to", in.name});
  if (in.slot) args.insert(args.end(), {"--slot", std::to_string(*in.slot)});
  // What standard input's work writes to without -o needs none.
  if (in.output && !(in.fromInput && *in.output == "-"))
    args.insert(args.end(), {"-o", *in.output});
  if (in.storedName) args.insert(args.end(), {"--name", *in.storedName});
  const std::pair<bool, const char*> flags[] = {
      {in.json, "--json"}, {in.names, "--names"}, {in.yes, "--yes"},
      {in.keep, "--keep"}, {in.force, "--force"}, {in.sameName, "--same-name"},
  };
  for (const auto& [on, word] : flags) {
    if (on) args.emplace_back(word);
  }
  args.emplace_back("--");
  if (in.recordFromInput) {
    args.emplace_back("-");
  } else if (OneOf(in.subcommand, {kInfo, kEncrypt, kDecrypt})) {
    args.insert(args.end(), in.files.begin(), in.files.end());
  } else if (OneOf(in.subcommand, {kKeyNew, kBookDelete, kBookImport})) {
    args.push_back(in.name);
  } else if (OneOf(in.subcommand, {kKeyRestore, kBookAdd})) {
    args.insert(args.end(), {in.name, in.key});
  }
  return args;
}

void CheckRules(std::span<const std::string_view> args, const Invocation& in) {
  using enum Subcommand;
  const Subcommand s = in.subcommand;
  if (s == kHelp) {
    if (!Given(args, "--help") && !Given(args, "-h")) std::abort();
    return;
  }
  if (in.slot && (*in.slot < 1 || *in.slot > 99999 || !OneOf(s, {kBookDelete, kEncrypt}))) {
    std::abort();
  }
  const bool takesFiles = OneOf(s, {kInfo, kEncrypt, kDecrypt});
  if (takesFiles == in.files.empty()) std::abort();
  for (const std::string& file : in.files) {
    if (!Given(args, file)) std::abort();
  }
  if (in.fromInput !=
      (takesFiles && std::find(in.files.begin(), in.files.end(), "-") != in.files.end()))
    std::abort();
  // Standard input's work goes to standard output unless -o names a file.
  if (in.fromInput && (in.files.size() != 1 || !in.output)) std::abort();
  if (in.output && (!takesFiles || in.files.size() != 1)) std::abort();
  if (in.output && !(in.fromInput && *in.output == "-") &&
      (s == kInfo || !Gave(args, *in.output))) {
    std::abort();
  }
  if (in.storedName && (s != kEncrypt || !in.fromInput)) std::abort();
  if (in.force &&
      (!OneOf(s, {kEncrypt, kDecrypt}) || (s == kEncrypt && (!in.output || *in.output == "-")))) {
    std::abort();
  }
  if (in.json && in.names) std::abort();
  if (in.json && !OneOf(s, {kBook, kBookExport, kInfo})) std::abort();
  if (in.names && s != kBook) std::abort();
  if (in.yes && !OneOf(s, {kKeyNew, kKeyRestore})) std::abort();
  if (in.keep && s != kDecrypt) std::abort();
  if (in.sameName && !OneOf(s, {kBookAdd, kBookImport})) std::abort();
  if (in.recordFromInput && (!OneOf(s, {kBookAdd, kKeyRestore}) || !in.name.empty())) std::abort();
  if (in.keyFromInput != (s == kBookAdd && !in.recordFromInput && in.key == "-")) std::abort();
  const bool named = OneOf(s, {kKeyNew, kKeyRestore, kBookAdd, kBookDelete, kBookImport, kEncrypt});
  if (named && !in.recordFromInput && !Gave(args, in.name)) std::abort();
  if (!named && !in.name.empty()) std::abort();
  const bool keyed = OneOf(s, {kKeyRestore, kBookAdd}) && !in.recordFromInput;
  if (keyed ? !Given(args, in.key) : !in.key.empty()) std::abort();
  if (in.storedName && !Gave(args, *in.storedName)) std::abort();
}

void CheckCommandLine(std::span<const std::string_view> args) {
  const vsx::Refusable<Invocation> first = vsx::ParseCommandLine(args);
  const vsx::Refusable<Invocation> again = vsx::ParseCommandLine(args);
  if (static_cast<bool>(first) != static_cast<bool>(again)) std::abort();
  if (!first) {
    if (first.Why() != again.Why() || first.Why().empty() || !vsx::ShownAsItIs(first.Why())) {
      std::abort();
    }
    return;
  }
  if (!Same(*first, *again)) std::abort();
  CheckRules(args, *first);

  const std::vector<std::string> spelt = Spelt(*first);
  const std::vector<std::string_view> speltViews(spelt.begin(), spelt.end());
  const vsx::Refusable<Invocation> reread = vsx::ParseCommandLine(speltViews);
  if (!reread || !Same(*first, *reread)) std::abort();
}

void CheckProgramArguments(std::span<const std::string_view> args) {
  using enum vsx::ProgramAction;
  const vsx::ProgramArguments given = vsx::ParseProgramArguments(args);
  const vsx::ProgramArguments again = vsx::ParseProgramArguments(args);
  if (given.action != again.action || given.file != again.file || given.problem != again.problem) {
    std::abort();
  }
  const bool command = !args.empty() && vsx::IsSubcommandWord(args.front());
  if ((given.action == kSubcommand) != command) std::abort();
  // A subcommand's line is read there, as the command line reads it alone.
  std::string error;
  std::optional<Invocation> invocation;
  if (command) {
    const vsx::Refusable<Invocation> parsed = vsx::ParseCommandLine(args);
    if (parsed) {
      invocation = *parsed;
    } else {
      error = parsed.Why();
    }
  }
  if (given.invocation.has_value() != invocation.has_value()) std::abort();
  if (invocation && !Same(*given.invocation, *invocation)) std::abort();
  const bool refused = given.action == kBad || (command && !invocation);
  if (refused == given.problem.empty() || (command && given.problem != error)) std::abort();
  if (given.action == kBad && !vsx::ShownAsItIs(given.problem)) std::abort();
  if (OneOf(given.action, {kHelp, kVersion}) && args.size() != 1) std::abort();
  if (!given.file.empty() && (given.action != kScreens || !Given(args, given.file))) std::abort();
  if (given.action != kScreens) return;
  // The screens' words are FILE, "--" and, before it, --screen-reader.
  bool optionsEnded = false;
  bool screenReader = false;
  std::size_t others = 0;
  for (const std::string_view word : args) {
    if (!optionsEnded && word == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && word == vsx::kScreenReaderOption) {
      screenReader = true;
    } else {
      ++others;
    }
  }
  if (given.screenReader != screenReader || others != (given.file.empty() ? 0 : 1)) std::abort();
}

}  // namespace

// The first word is tested against the names in the current folder: an
// empty one of its own makes the parse the same on every machine.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/vsx-fuzz-XXXXXX";
  if (mkdtemp(pattern) == nullptr || chdir(pattern) != 0) std::abort();
  static const std::string folder = pattern;
  std::atexit([] { rmdir(folder.c_str()); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> args;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\0', start);
    if (end == std::string_view::npos) end = text.size();
    args.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  CheckCommandLine(args);
  CheckProgramArguments(args);
  return 0;
}
