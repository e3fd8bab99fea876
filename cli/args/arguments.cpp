/*
 * Turns the arguments after the program's name into an Invocation or a one-line reason for
 * refusing them, and supplies the help texts and spelling hints that go with that. Two tables
 * drive it: kOptions says how an option is spelled and whether it takes a value, kForms which
 * operands and options each subcommand accepts. ParseCommandLine hands over to ParseArguments,
 * which first sorts the arguments into operands and options, then picks the form, then holds both
 * against its row, and last checks the combinations that concern standard input and output.
 * Nothing here opens a file or reads input; a "-" is only recorded.
 */
#include "cli/args/arguments.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "cli/args/nearest_word.h"
#include "cli/output/quoting.h"

namespace vsx {
namespace {

// Each option is one bit, so that a set of them fits in an unsigned: the options a Form takes and
// those a Split has seen are compared with a plain &. A new option needs the next unused power of
// two.
enum Option : unsigned {
  kOptionYes = 1,
  kOptionJson = 2,
  kOptionKeep = 4,
  kOptionForce = 8,
  kOptionSlot = 16,
  kOptionTo = 32,
  kOptionSameName = 64,
  kOptionNames = 128,
  kOptionOutput = 256,
  kOptionStoredName = 512,
  kOptionQuiet = 1024,
  kOptionFilesFrom = 2048,
  kOptionKeepExtension = 4096,
};

// One spelling of an option. Spellings with the same `option` are the same option to the rest of
// the parser.
struct OptionWord {
  std::string_view name;
  Option option;
  bool takesValue;
};

// Since --to, --recipient and -r share a bit, "--to Ann -r Bob" counts as a repetition. Order
// matters among spellings of one option: a form that does not take it is reported with the first
// one listed, so "-q" given to key is reported as --quiet.
constexpr OptionWord kOptions[] = {
    {"--yes", kOptionYes, false},
    {"--json", kOptionJson, false},
    {"--keep", kOptionKeep, false},
    {"--force", kOptionForce, false},
    {"--slot", kOptionSlot, true},
    {"--to", kOptionTo, true},
    {"--recipient", kOptionTo, true},
    {"-r", kOptionTo, true},
    {"--same-name", kOptionSameName, false},
    {"--names", kOptionNames, false},
    {"-o", kOptionOutput, true},
    {"--output", kOptionOutput, true},
    {"--name", kOptionStoredName, true},
    {"--quiet", kOptionQuiet, false},
    {"-q", kOptionQuiet, false},
    {"--files0-from", kOptionFilesFrom, true},
    {"--keep-extension", kOptionKeepExtension, false},
};

// Stands in Form::operands for one file or more. It must be tested before `operands` is cast to
// std::size_t, where -1 would become the largest value there is.
constexpr int kManyFiles = -1;

// One form of a subcommand: its words, how many operands follow them (or
// one file and more) and the options it takes.
struct Form {
  std::string_view word;
  std::string_view subword;  // empty for the form without one
  Subcommand subcommand;
  // The exact number of operands after the subword, or kManyFiles.
  int operands;
  // The Option bits this form accepts; a bit outside them refuses the command line.
  unsigned options;
};

// The order of the rows is the order in which CommandWordList names the words. A word that may
// stand without a subword needs a row with an empty one, which is also the row used when the first
// operand is no subword of it.
constexpr Form kForms[] = {
    {"key", "", Subcommand::kKey, 0, 0},
    {"key", "new", Subcommand::kKeyNew, 1, kOptionYes},
    {"key", "restore", Subcommand::kKeyRestore, 2, kOptionYes},
    {"book", "", Subcommand::kBook, 0, kOptionJson | kOptionNames},
    {"book", "add", Subcommand::kBookAdd, 2, kOptionSameName},
    {"book", "delete", Subcommand::kBookDelete, 1, kOptionSlot},
    {"book", "check", Subcommand::kBookCheck, 0, 0},
    {"book", "export", Subcommand::kBookExport, 0, kOptionJson},
    {"book", "import", Subcommand::kBookImport, 1, kOptionSameName},
    {"info", "", Subcommand::kInfo, kManyFiles, kOptionJson},
    {"encrypt", "", Subcommand::kEncrypt, kManyFiles,
     kOptionTo | kOptionSlot | kOptionOutput | kOptionStoredName | kOptionForce | kOptionQuiet |
         kOptionFilesFrom | kOptionKeepExtension},
    {"decrypt", "", Subcommand::kDecrypt, kManyFiles,
     kOptionKeep | kOptionForce | kOptionOutput | kOptionQuiet | kOptionFilesFrom},
};

enum class Problem {
  kUnknownSubcommand,
  kUnknownOption,
  kOptionNotTaken,
  kMissingValue,
  kRepeatedOption,
  kMissingOperand,
  kExtraOperand,
  kMissingFiles,
  kMissingRecipient,
  kBadSlot,
  kInputNotAlone,
  kOutputOfMany,
  kStoredNameOfFile,
  kForceWithoutOutput,
  kFilesBesideList,
  kOutputOfList,
  kKeepExtensionOfOutput,
};

// Each reason, with {} standing for the word or option it concerns, as
// NameInMessage names it.
struct ProblemText {
  Problem problem;
  std::string_view text;
};
// Each text must contain {}: Describe replaces it without a check, and std::string::replace throws
// std::out_of_range when the search found nothing.
constexpr ProblemText kProblems[] = {
    {Problem::kUnknownSubcommand, "unknown subcommand {}"},
    {Problem::kUnknownOption, "unknown option {}"},
    {Problem::kOptionNotTaken, "{} takes no such option"},
    {Problem::kMissingValue, "option {} needs a value"},
    {Problem::kRepeatedOption, "option {} is given twice"},
    {Problem::kMissingOperand, "{} needs more arguments"},
    {Problem::kExtraOperand, "unexpected argument {}"},
    {Problem::kMissingFiles, "{} needs at least one file, or - for standard input"},
    {Problem::kMissingRecipient, "{} needs --to NAME"},
    {Problem::kBadSlot, "--slot needs a record number, not {}"},
    {Problem::kInputNotAlone, "{}: '-' (standard input) must be the only file"},
    {Problem::kOutputOfMany, "{}: -o takes one input, not several"},
    {Problem::kStoredNameOfFile,
     "{}: --name is for standard input; a file's own extension is stored"},
    {Problem::kForceWithoutOutput, "{}: --force replaces only a file given with -o"},
    {Problem::kFilesBesideList, "{}: files are given either as arguments or with --files0-from"},
    {Problem::kOutputOfList, "{}: -o takes one input, not the files of --files0-from"},
    {Problem::kKeepExtensionOfOutput,
     "{}: --keep-extension names a .VSX written beside its file, not one of -o or -"},
};

// Builds the message from the first entry for `problem`, with the subject put in place of {}. A
// Problem without an entry in kProblems yields the bare subject.
std::string Describe(Problem problem, std::string_view subject) {
  for (const ProblemText& entry : kProblems) {
    if (entry.problem != problem) continue;
    std::string text(entry.text);
    text.replace(text.find("{}"), 2, NameInMessage(subject));
    return text;
  }
  return std::string(subject);
}

// Gives "book add" or, for a form without a subword, "book". These are the words that follow
// "vsx128 " in the synopsis, so the result can be passed to CommandSynopsis.
std::string FormName(const Form& form) {
  std::string name(form.word);
  if (!form.subword.empty()) {
    name += ' ';
    name += form.subword;
  }
  return name;
}

// Matches the whole spelling, without "=value", which the caller cuts off first. The pointer is
// into the constant table and stays valid; null means an unknown option.
const OptionWord* FindOption(std::string_view name) {
  for (const OptionWord& known : kOptions) {
    if (known.name == name) return &known;
  }
  return nullptr;
}

// "; did you mean '--to'?" for an option mistyped, by the rule that hints
// at a mistyped command, or empty. Options of one letter are too short to
// tell a slip from another option.
std::string MistypedOptionHint(std::string_view typed) {
  // --help is added by hand because it is not in kOptions; SplitArguments handles it before the
  // lookup.
  std::vector<std::string_view> names = {"--help"};
  for (const OptionWord& known : kOptions) {
    if (known.name.size() > 2) names.push_back(known.name);
  }
  const std::optional<std::string_view> nearest = NearestWord(typed, names);
  if (!nearest) return {};
  return "; did you mean '" + std::string(*nearest) + "'?";
}

// A record number as typed: digits only, 1 to 99999.
std::optional<int> ParseSlot(std::string_view text) {
  // Five characters at most keep the value within 99999, so the sum below cannot overflow an int.
  // Leading zeros count as characters: "00042" is 42, but "000042" is refused.
  if (text.empty() || text.size() > 5) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    // "407" goes through 4, 40 and 407.
    value = value * 10 + (c - '0');
  }
  // Reached by "0" and by zeros alone, such as "000": records are counted from 1.
  if (value == 0) return std::nullopt;
  return value;
}

// The arguments sorted, but not yet held against a form. Whether an option was given is told by
// its bit in `options`, not by its text, which is also empty after "--to=".
struct Split {
  std::vector<std::string> operands;
  unsigned options = 0;
  std::string slot, to, output, storedName, filesFrom;
  bool help = false;
};

// Options may stand anywhere after the subcommand word; "--" ends them, so
// that a file whose name starts with '-' can be given.
bool SplitArguments(std::span<const std::string_view> args, Split& out, std::string& error) {
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // A lone "-" is an operand, standard input, and not an option. After "--" everything is an
    // operand, even a second "--".
    if (optionsEnded || arg == "-" || !arg.starts_with('-')) {
      out.operands.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    // The scan goes on after --help, so a later unknown or repeated option still refuses the line.
    // As the value of an option, as in "--to --help", it never gets here.
    if (arg == "--help" || arg == "-h") {
      out.help = true;
      continue;
    }
    // Only the first '=' divides: "--name=a=b.txt" gives the name "--name" and the value
    // "a=b.txt". Without one, `equals` is npos and substr takes the whole argument.
    const std::size_t equals = arg.find('=');
    const std::string_view name = arg.substr(0, equals);
    const OptionWord* known = FindOption(name);
    // An option without a value, given one as in "--json=1", is reported as unknown with its whole
    // text. The hint is left out then, since the name itself is spelled right.
    if (known == nullptr || (!known->takesValue && equals != std::string_view::npos)) {
      error = Describe(Problem::kUnknownOption, arg);
      if (known == nullptr) error += MistypedOptionHint(name);
      return false;
    }
    // Compares bits, not spellings, so "-o a --output b" is refused as well. The message names the
    // spelling that came second.
    if ((out.options & known->option) != 0) {
      error = Describe(Problem::kRepeatedOption, name);
      return false;
    }
    out.options |= known->option;
    if (!known->takesValue) continue;
    std::string_view value;
    if (equals != std::string_view::npos) {
      value = arg.substr(equals + 1);
    } else if (i + 1 < args.size()) {
      // The next argument is the value whatever it looks like, which lets "-o -" mean standard
      // output; it also makes "--json" the recipient in "--to --json". Advancing i keeps it from
      // being read again as an argument of its own.
      value = args[++i];
    } else {
      error = Describe(Problem::kMissingValue, name);
      return false;
    }
    switch (known->option) {
      case kOptionSlot:
        out.slot = value;
        break;
      case kOptionOutput:
        out.output = value;
        break;
      case kOptionStoredName:
        out.storedName = value;
        break;
      case kOptionFilesFrom:
        out.filesFrom = value;
        break;
      // Of the options that take a value, only --to is left for this branch. A new one needs its
      // own case, or its value would overwrite the recipient.
      default:
        out.to = value;
        break;
    }
  }
  return true;
}

// Standard input and output: "-" stands alone, -o names one output of one
// input, --name only where no input name gives the extension, and
// encrypt's --force replaces only an -o file (a .VSX beside its file is
// never replaced).
bool CheckStreams(const std::string& formName, const Split& split, Invocation& invocation,
                  std::string& error) {
  const std::vector<std::string>& files = invocation.files;
  // Looks at the operand's text alone, so "-- -" still means standard input; a file of that name
  // can be given as "./-".
  const bool fromInput = std::find(files.begin(), files.end(), "-") != files.end();
  const bool fromList = (split.options & kOptionFilesFrom) != 0;
  Problem problem{};
  // Past this test a list implies that `files` is empty, so the tests on `files` and `fromInput`
  // below cannot hold for it.
  if (fromList && !files.empty()) {
    problem = Problem::kFilesBesideList;
  } else if (fromList && (split.options & kOptionOutput) != 0) {
    problem = Problem::kOutputOfList;
  } else if (fromInput && files.size() > 1) {
    problem = Problem::kInputNotAlone;
  } else if ((split.options & kOptionOutput) != 0 && files.size() > 1) {
    problem = Problem::kOutputOfMany;
  } else if ((split.options & kOptionKeepExtension) != 0 &&
             ((split.options & kOptionOutput) != 0 || fromInput)) {
    problem = Problem::kKeepExtensionOfOutput;
  } else if ((split.options & kOptionStoredName) != 0 && !fromInput) {
    // Holds for a --files0-from list too, as `fromInput` is false there.
    problem = Problem::kStoredNameOfFile;
  } else if (invocation.subcommand == Subcommand::kEncrypt && (split.options & kOptionForce) != 0 &&
             ((split.options & kOptionOutput) == 0 || split.output == "-")) {
    problem = Problem::kForceWithoutOutput;
  } else {
    invocation.fromInput = fromInput;
    // Stays unset for "decrypt a.VSX", which tells the caller that no output was named.
    if ((split.options & kOptionOutput) != 0) invocation.output = split.output;
    // With no -o, what is read from standard input goes to standard output.
    if (fromInput && !invocation.output) invocation.output = "-";
    if ((split.options & kOptionStoredName) != 0) invocation.storedName = split.storedName;
    if (fromList) invocation.filesFrom = split.filesFrom;
    return true;
  }
  error = Describe(problem, formName);
  return false;
}

// Both words must match exactly, and an empty `subword` finds the form without one.
const Form* FindForm(std::string_view word, std::string_view subword) {
  for (const Form& form : kForms) {
    if (form.word == word && form.subword == subword) return &form;
  }
  return nullptr;
}

}  // namespace

// CommandSynopsis cuts this text by its layout: a line that starts with two spaces and "vsx128 "
// opens a form, and any other line belongs to the form above it. A continuation line must
// therefore not start that way. The extern declaration in the header gives this constant external
// linkage.
const std::string_view kCommandLineSynopsis =
    "  vsx128 key                          print your user name and public key\n"
    "  vsx128 key new NAME [--yes]         make a new key pair for NAME\n"
    "  vsx128 key restore NAME KEY [--yes]\n"
    "                                      put back the pair that key printed\n"
    "  vsx128 key restore - [--yes]        the same, NAME and KEY read as two lines\n"
    "  vsx128 book [--json | --names]      list the address book, or its user names\n"
    "  vsx128 book add NAME KEY [--same-name]\n"
    "                                      add a record (NAME: 1 to 20 characters;\n"
    "                                      KEY: 64 digits 0 and 1); --same-name adds\n"
    "                                      a NAME already there with another key\n"
    "  vsx128 book add NAME -              the same, KEY read from standard input\n"
    "  vsx128 book add -                   the same, NAME and KEY read as two lines\n"
    "  vsx128 book delete NAME [--slot N]  delete the record of that user name\n"
    "  vsx128 book check                   name the book's damaged lines, if any\n"
    "  vsx128 book export [--json]         the book as two-line records, or as JSON\n"
    "  vsx128 book import FILE|- [--same-name]\n"
    "                                      add the records of an export, all or none;\n"
    "                                      those there already are skipped\n"
    "  vsx128 info FILE.VSX... [--json]    who a .VSX is to and from, and if for you\n"
    "  vsx128 info -                       the same for a .VSX on standard input\n"
    "  vsx128 encrypt --to NAME [--slot N] [--keep-extension] FILE...\n"
    "                                      write a .VSX beside each FILE, named for\n"
    "                                      its name less its extension (IMG.CR2\n"
    "                                      gives IMG.VSX), or with --keep-extension\n"
    "                                      for its whole name (IMG.CR2.VSX), which\n"
    "                                      decrypt restores as IMG.CR2; --slot\n"
    "                                      picks one of several records of NAME;\n"
    "                                      -r NAME and --recipient NAME are --to\n"
    "                                      NAME; -q (--quiet) draws no progress line\n"
    "  vsx128 encrypt --to NAME [--slot N] [--keep-extension] --files0-from LIST|-\n"
    "                                      the same for each file LIST names, each\n"
    "                                      name ended by a NUL (find -print0)\n"
    "  vsx128 encrypt --to NAME [--name NAME.EXT] -\n"
    "                                      encrypt standard input to standard output,\n"
    "                                      as with no FILE when it is not a terminal;\n"
    "                                      --name gives the extension to store\n"
    "  vsx128 encrypt --to NAME -o FILE [--force] FILE|-\n"
    "                                      write the .VSX to FILE (- for standard\n"
    "                                      output); --force replaces a FILE there;\n"
    "                                      --output FILE is -o FILE\n"
    "  vsx128 decrypt FILE.VSX... [--keep] [--force]\n"
    "                                      restore each file, named for the .VSX\n"
    "                                      with the extension it stores (IMG.VSX\n"
    "                                      and IMG.CR2.VSX of .CR2 give IMG.CR2);\n"
    "                                      --keep keeps the .VSX, --force replaces\n"
    "                                      a file of the output name; -q (--quiet)\n"
    "                                      draws no progress line\n"
    "  vsx128 decrypt --files0-from LIST|- [--keep] [--force]\n"
    "                                      the same for each .VSX that LIST names\n"
    "  vsx128 decrypt -o FILE [--keep] [--force] FILE.VSX|-\n"
    "                                      restore into FILE; -o - writes standard\n"
    "                                      output and keeps the .VSX\n"
    "  vsx128 decrypt -                    restore standard input to standard output\n";

// Copies whole lines, continuations included, for each form whose words begin with `form`. "book
// add" gives its three forms; a text that matches none gives an empty string.
std::string CommandSynopsis(std::string_view form) {
  std::string lines;
  bool taken = false;
  for (std::size_t at = 0; at < kCommandLineSynopsis.size();) {
    std::size_t end = kCommandLineSynopsis.find('\n', at);
    // `end` is one past the newline, so lines keep theirs. Taking the full size when no newline is
    // left lets the loop end on a text without a final one.
    end = end == std::string_view::npos ? kCommandLineSynopsis.size() : end + 1;
    const std::string_view line = kCommandLineSynopsis.substr(at, end - at);
    at = end;
    // A form's first line names it; the lines that go on with it are
    // indented further.
    if (line.starts_with("  vsx128 ")) {
      // 9 is the length of "  vsx128 ".
      const std::string_view rest = line.substr(9);
      // The character after the match must end a word, so "book" takes "book add NAME KEY" while
      // "book a" does not. The size test comes first to keep the index in range. `taken` then
      // holds until the next form's first line.
      taken = form.empty() || (rest.starts_with(form) && rest.size() > form.size() &&
                               (rest[form.size()] == ' ' || rest[form.size()] == '\n'));
    }
    if (taken) lines += line;
  }
  return lines;
}

// Names each word once, in table order, although key and book have several rows.
std::string CommandWordList() {
  std::vector<std::string_view> words;
  for (const Form& form : kForms) {
    if (std::find(words.begin(), words.end(), form.word) == words.end()) words.push_back(form.word);
  }
  std::string list;
  for (std::size_t i = 0; i < words.size(); ++i) {
    // The last of several words is joined with " and ", the others with a comma: with five words,
    // i = 4 gets the " and ".
    if (i > 0) list += i + 1 == words.size() ? " and " : ", ";
    list += words[i];
  }
  return list;
}

std::string MistypedCommandHint(std::string_view command, std::string_view word) {
  // The program's own options, as a first word without their dashes.
  constexpr std::string_view kOptionsAsWords[][2] = {{"help", "--help"}, {"version", "--version"}};
  // The words compared are the first words of the forms when `command` is empty, otherwise the
  // subwords of that command. For a command without subwords, such as info, the list stays empty.
  std::vector<std::string_view> candidates;
  for (const Form& form : kForms) {
    const std::string_view candidate = command.empty() ? form.word : form.subword;
    if ((command.empty() || form.word == command) && !candidate.empty() &&
        std::find(candidates.begin(), candidates.end(), candidate) == candidates.end()) {
      candidates.push_back(candidate);
    }
  }
  if (command.empty()) {
    for (const auto& [typed, option] : kOptionsAsWords) candidates.push_back(typed);
  }
  std::optional<std::string_view> nearest = NearestWord(word, candidates);
  // Accepts "help" or "version" typed exactly, where NearestWord gave no result for it.
  if (command.empty() && !nearest) {
    for (const auto& [typed, option] : kOptionsAsWords) {
      if (typed == word) nearest = typed;
    }
  }
  if (!nearest) return {};
  std::string meant(*nearest);
  // Puts the dashes back, so that "help" is answered with "did you mean 'vsx128 --help'?".
  if (command.empty()) {
    for (const auto& [typed, option] : kOptionsAsWords) {
      if (typed == meant) meant = option;
    }
  }
  return "did you mean 'vsx128 " + (command.empty() ? meant : std::string(command) + " " + meant) +
         "'?";
}

bool IsSubcommandWord(std::string_view word) {
  for (const Form& form : kForms) {
    if (form.word == word) return true;
  }
  return false;
}

namespace {

// ParseCommandLine, the reason of a refusal in `error`.
std::optional<Invocation> ParseArguments(std::span<const std::string_view> args, std::string& error,
                                         bool inputIsTerminal) {
  // The test for an empty list must come first, as front() of an empty span is undefined.
  if (args.empty() || !IsSubcommandWord(args.front())) {
    error = Describe(Problem::kUnknownSubcommand, args.empty() ? "" : args.front());
    return std::nullopt;
  }
  const std::string_view word = args.front();
  Split split;
  if (!SplitArguments(args.subspan(1), split, error)) return std::nullopt;

  Invocation invocation;
  // The form without a subword is the starting choice, and a first operand that is a subword
  // replaces it. As options were taken out beforehand, "book --json export" finds its form just as
  // "book export --json" does.
  const Form* form = FindForm(word, "");
  // An empty first operand is an operand (a file named ""), not the
  // missing subword of the form without one.
  if (!split.operands.empty() && !split.operands.front().empty()) {
    if (const Form* sub = FindForm(word, split.operands.front()); sub != nullptr) {
      form = sub;
      // Removes the subword, so that the counts and indexes below concern the form's own operands:
      // for "book add Ann KEY", operands[0] is "Ann".
      split.operands.erase(split.operands.begin());
    }
  }
  if (form == nullptr) {
    // key and book always have a form without a subword.
    error = Describe(Problem::kUnknownSubcommand, word);
    return std::nullopt;
  }
  const std::string formName = FormName(*form);
  // Must come before the checks of options and operands, so that "book add --help" works without
  // NAME and KEY. `subcommand` keeps its default, kHelp.
  if (split.help) {
    invocation.helpFor = formName;
    return invocation;
  }
  for (const OptionWord& known : kOptions) {
    if ((split.options & known.option) != 0 && (form->options & known.option) == 0) {
      error = Describe(Problem::kOptionNotTaken, formName + " " + std::string(known.name));
      return std::nullopt;
    }
  }

  invocation.subcommand = form->subcommand;
  std::vector<std::string>& operands = split.operands;
  // Here one operand stands for two, so this case must precede the count below, which would refuse
  // it as too few. `name` and `key` stay empty.
  if ((form->subcommand == Subcommand::kBookAdd || form->subcommand == Subcommand::kKeyRestore) &&
      operands.size() == 1 && operands[0] == "-") {
    invocation.recordFromInput = true;
  } else if (form->operands == kManyFiles) {
    const bool fromList = (split.options & kOptionFilesFrom) != 0;
    // "cat f | vsx128 encrypt -r Bob": what else could be meant.
    if (operands.empty() && !fromList && form->subcommand == Subcommand::kEncrypt &&
        !inputIsTerminal) {
      operands.emplace_back("-");
    }
    if (operands.empty() && !fromList) {
      error = Describe(Problem::kMissingFiles, formName);
      return std::nullopt;
    }
    // `operands` is moved from here; later checks must read invocation.files.
    invocation.files = std::move(operands);
  } else if (operands.size() < static_cast<std::size_t>(form->operands)) {
    error = Describe(Problem::kMissingOperand, formName);
    return std::nullopt;
  } else if (operands.size() > static_cast<std::size_t>(form->operands)) {
    // The index of the first surplus operand equals the number taken: for "key new Ann Bob" that
    // is 1, "Bob".
    const std::string& extra = operands[static_cast<std::size_t>(form->operands)];
    error = Describe(Problem::kExtraOperand, extra);
    // "book ad NAME KEY": the first operand of a form that takes none may
    // be a subword mistyped.
    if (form->subword.empty() && form->operands == 0) {
      if (const std::string hint = MistypedCommandHint(word, extra); !hint.empty()) {
        error += "; " + hint;
      }
    }
    return std::nullopt;
  } else if (form->operands >= 1) {
    // For book import, this is the FILE operand, and a "-" there is kept as text with no flag set.
    invocation.name = operands[0];
    if (form->operands == 2) invocation.key = operands[1];
    // Only book add turns a "-" in place of KEY into a request to read it; for "key restore Ann -"
    // the key is simply the text "-".
    invocation.keyFromInput = form->subcommand == Subcommand::kBookAdd && invocation.key == "-";
  }

  if (form->subcommand == Subcommand::kEncrypt) {
    // Tests the bit, so "--to=" passes with an empty name.
    if ((split.options & kOptionTo) == 0) {
      error = Describe(Problem::kMissingRecipient, formName);
      return std::nullopt;
    }
    invocation.name = split.to;
  }
  // Runs for info as well, so "info -" also comes out with `output` set to "-". It has to follow
  // the step that fills `files`.
  if (form->operands == kManyFiles && !CheckStreams(formName, split, invocation, error)) {
    return std::nullopt;
  }
  if ((split.options & kOptionSlot) != 0) {
    // An empty result means a bad number here, "--slot=" included; without --slot the field stays
    // empty and is no error.
    invocation.slot = ParseSlot(split.slot);
    if (!invocation.slot) {
      error = Describe(Problem::kBadSlot, split.slot);
      return std::nullopt;
    }
  }
  // Each is allowed to plain book by its row, and a row cannot express that two options exclude
  // each other.
  if ((split.options & kOptionJson) != 0 && (split.options & kOptionNames) != 0) {
    error = "--json and --names do not go together";
    return std::nullopt;
  }
  // Options the form does not take were refused above, so their flags are false here.
  invocation.json = (split.options & kOptionJson) != 0;
  invocation.names = (split.options & kOptionNames) != 0;
  invocation.yes = (split.options & kOptionYes) != 0;
  invocation.keep = (split.options & kOptionKeep) != 0;
  invocation.force = (split.options & kOptionForce) != 0;
  invocation.sameName = (split.options & kOptionSameName) != 0;
  invocation.quiet = (split.options & kOptionQuiet) != 0;
  invocation.keepExtension = (split.options & kOptionKeepExtension) != 0;
  return invocation;
}

}  // namespace

Refusable<Invocation> ParseCommandLine(std::span<const std::string_view> args,
                                       bool inputIsTerminal) {
  std::string error;
  // Relies on each refusal in ParseArguments having set `error` before returning nothing; a new
  // one that does not would be refused with an empty reason.
  if (std::optional<Invocation> invocation = ParseArguments(args, error, inputIsTerminal)) {
    return *std::move(invocation);
  }
  return Refused(std::move(error));
}

}  // namespace vsx
