// The command line of the command-line mode: which subcommand, its operands
// and its options, checked against one table of what each subcommand takes.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/refusable.h"

namespace vsx {

enum class Subcommand {
  kKey,         // key
  kKeyNew,      // key new NAME [--yes]
  kKeyRestore,  // key restore NAME KEY | key restore - [--yes]
  kBook,        // book [--json | --names]
  kBookAdd,     // book add NAME KEY | book add NAME - | book add - [--same-name]
  kBookDelete,  // book delete NAME [--slot N]
  kBookCheck,   // book check
  kBookExport,  // book export [--json]
  kBookImport,  // book import FILE|- [--same-name]
  kInfo,        // info FILE.VSX...|- [--json]
  kEncrypt,     // encrypt --to|-r NAME [--slot N] FILE...|--files0-from LIST|- [-o FILE|-]
                //   [--name NAME.EXT] [--force]
  kDecrypt,     // decrypt FILE.VSX...|--files0-from LIST|- [-o FILE|-] [--keep] [--force]
  kHelp,        // any of them with --help
};

// What the user asked for. Texts are as given (UTF-8, host paths).
struct Invocation {
  Subcommand subcommand = Subcommand::kHelp;
  std::string name;              // key new, book add, book delete: NAME; encrypt: --to
  std::string key;               // book add
  bool recordFromInput = false;  // book add -, key restore -: both lines from standard input
  bool keyFromInput = false;     // book add NAME -: the key comes from standard input
  std::optional<int> slot;       // book delete, encrypt: --slot N
  std::vector<std::string> files;
  // encrypt, decrypt: --files0-from LIST, the files named in LIST ("-":
  // standard input), each ended by a NUL, in place of `files`.
  std::optional<std::string> filesFrom;
  // info, encrypt, decrypt: the one file is "-", standard input.
  bool fromInput = false;
  // encrypt, decrypt: -o FILE, or "-" for standard output (also what
  // standard input's work writes to when no -o is given).
  std::optional<std::string> output;
  std::optional<std::string> storedName;  // encrypt --name NAME.EXT
  bool json = false;
  bool names = false;  // book --names: each user name once, for scripts
  bool yes = false;
  bool keep = false;
  bool force = false;
  bool sameName = false;  // book add --same-name
  bool quiet = false;     // encrypt, decrypt: -q, --quiet: no progress line
  // encrypt: --keep-extension: each .VSX named for its file's whole name.
  bool keepExtension = false;
  // With --help: the command it was given to ("book add"), whose forms
  // alone are shown.
  std::string helpFor;
};

// Whether `word` starts the command-line mode when it is the first argument.
bool IsSubcommandWord(std::string_view word);

// The command words for a message: "key, book, info, encrypt and decrypt".
std::string CommandWordList();

// A hint for a word that looks like a mistyped command, "did you mean
// 'vsx128 book'?", or empty. `command` is the command the word followed,
// whose subwords it is then held to ("book ad"), or empty for the first
// word of all.
std::string MistypedCommandHint(std::string_view command, std::string_view word);

// Parses the arguments after the program's name (the first is a subcommand
// word). A bad command line is refused with a one-line reason. `encrypt`
// with no FILE reads standard input where that is not a terminal
// (`inputIsTerminal` false), as "-" would.
Refusable<Invocation> ParseCommandLine(std::span<const std::string_view> args,
                                       bool inputIsTerminal = true);

// The subcommands' synopsis, one line each with what it does, for --help:
// the one list of the command forms, which the README and the manual page
// repeat (tests/tools/check_command_help.sh holds them to it).
extern const std::string_view kCommandLineSynopsis;

// The lines of `kCommandLineSynopsis` of the forms of `form` ("book" gives
// every book form, "book add" its own), or all of them for "".
std::string CommandSynopsis(std::string_view form);

}  // namespace vsx
