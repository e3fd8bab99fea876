/*
 * Sorts the command line into one ProgramArguments value, whose action tells the caller what to
 * run. The first word is judged before the rest: a command word hands the whole line to
 * ParseCommandLine, and a word that looks like a mistyped command is refused with a hint.
 * Otherwise a loop reads options and at most one FILE, and the first problem ends it with kBad.
 * The usage text is joined here from fixed parts around the command synopsis, and
 * ScreenReaderWanted weighs the parsed option against the environment's value.
 */
#include "cli/args/program_arguments.h"

#include <sys/stat.h>

#include <string>
#include <utility>

#include "cli/args/arguments.h"
#include "cli/args/nearest_word.h"
#include "cli/output/quoting.h"

namespace vsx {

namespace {

// UsageText puts the commands' heading straight after this text, so the empty line that parts them
// has to stand at its end.
constexpr std::string_view kUsageStart =
    "Usage: vsx128 [--screen-reader] [FILE]\n"
    "       vsx128 COMMAND ARGUMENTS...\n"
    "       vsx128 --help | -h | --version\n"
    "\n"
    "A full-screen program for the terminal that encrypts files to the people in\n"
    "an address book and decrypts .VSX files sent to you. With FILE, it starts with\n"
    "FILE as the working file, as File > Open file would; \"--\" before FILE lets it\n"
    "start with '-' or be named like a command. A first word that is no command and\n"
    "names nothing here is a mistyped command (64): ./WORD opens a file of that name.\n"
    "The screen needs 80x25; Alt+F, Alt+K, Alt+E and Alt+H open the menus (F10 the\n"
    "File menu, then Left and Right the others); Esc on the main screen ends it.\n"
    "--screen-reader (or VSX128_SCREEN_READER=1) keeps the terminal's cursor on the\n"
    "highlighted entry, the question of a box or the message shown, for a screen\n"
    "reader to read.\n"
    "\n"
    "Strength: anyone with a .VSX file can restore it; keep secrets in a modern tool.\n"
    "No proof of sender or content: a changed or cut .VSX may restore with exit 0.\n"
    "\n";

// Commands that run without the screen, one line each, from their own table.
constexpr std::string_view kCommandsHeading = "Commands, without the screen:\n";

// The paths and exit codes below are plain text, tied to no constant, so a change to either has to
// be repeated here.
constexpr std::string_view kUsageEnd =
    "\n"
    "Files on the program's drive C:\n"
    "  c:\\vsx10\\pdata.dat    your user name and public key\n"
    "  c:\\vsx.dat            your private key\n"
    "  c:\\vsx10\\records.dat  the address book\n"
    "\n"
    "Environment:\n"
    "  XDG_DATA_HOME  drive C: is $XDG_DATA_HOME/vsx128/c\n"
    "  HOME           without XDG_DATA_HOME, drive C: is ~/.local/share/vsx128/c\n"
    "                 (a HOME that is not there is refused, never made);\n"
    "                 a typed path starting with ~ starts in HOME\n"
    "  TERM           the terminal's type, for its keys and colours\n"
    "  VSX128_SCREEN_READER\n"
    "                 set and not 0: as --screen-reader\n"
    "\n"
    "Exit codes (vsx128(1) tells each in full):\n"
    "  0    a command done, --help or --version\n"
    "  1    the full-screen program's normal end\n"
    "  2 to 5, 100, 101\n"
    "       a failed file operation, its run-time error: 2 file not found (also a\n"
    "       terminal the program cannot use), 3 path not found, 4 too many open\n"
    "       files, 5 access denied, 100 disk read error, 101 disk write error\n"
    "  10   you have no key pair\n"
    "  11   not a .VSX file (info, decrypt), or already one (encrypt)\n"
    "  12   no record of that user name, or no single one, or a record whose key\n"
    "       is not 64 digits 0 and 1\n"
    "  13   the name is in use, or too long for the folder\n"
    "  14   the keys are a mismatch: the .VSX is for someone else\n"
    "  15   the address book holds 200 records, the most it can hold\n"
    "  16   the user name is in the book with another key (book add, book import)\n"
    "  17   the address book or the key pair could not be locked\n"
    "  18   the address book holds damaged lines (book, book check, book export),\n"
    "       or ends inside a record, so that none can be added (book add, import),\n"
    "       or your user name breaks the rules (key)\n"
    "  19   standard output or standard error could not be written\n"
    "  20   a .VSX damaged or changed (decrypt); nothing written, the .VSX kept\n"
    "  64   a bad command line, or a user name or key that breaks the rules\n";

// The options other tools take for what a command does here.
constexpr std::pair<std::string_view, std::string_view> kCommandsForOptions[] = {
    {"-d", "decrypt, use: vsx128 decrypt FILE.VSX..."},
    {"--decrypt", "decrypt, use: vsx128 decrypt FILE.VSX..."},
    {"-e", "encrypt, use: vsx128 encrypt --to NAME FILE..."},
    {"--encrypt", "encrypt, use: vsx128 encrypt --to NAME FILE..."},
};

// The values follow the order of the fields in ProgramArguments. A FILE or --screen-reader read
// before the problem is not carried along.
ProgramArguments Bad(std::string problem) {
  return {ProgramAction::kBad, {}, {}, std::move(problem), false};
}

// Whether anything at all has the name `hostPath`, a link that leads
// nowhere included: the program opens it as the file it was given.
bool NameExists(std::string_view hostPath) {
  struct stat st;
  // lstat looks at a link itself, where stat would fail on one that leads nowhere. The copy into a
  // string supplies the ending null that a string_view need not have. A failure for another
  // reason, such as a name too long, also counts as no such name.
  return lstat(std::string(hostPath).c_str(), &st) == 0;
}

// A first word that is no command and names nothing here, such as "bok",
// "help" or "encrpyt": a mistake more likely than a file to be made.
// "./bok" and "-- bok" still name a file.
bool IsMistypedFirstWord(std::string_view word) {
  // The test for an empty word has to come before word[0] is read. Empty words, options and paths
  // with a slash are left to the loop in ParseProgramArguments, and the file system is asked only
  // about what remains.
  return !word.empty() && word[0] != '-' && word.find('/') == std::string_view::npos &&
         !NameExists(word);
}

ProgramArguments MistypedFirstWord(std::string_view word) {
  std::string problem = "no command or file is named " + NameInMessage(word);
  const std::string hint = MistypedCommandHint("", word);
  problem += hint.empty() ? "; the commands are " + CommandWordList() : "; " + hint;
  return Bad(std::move(problem));
}

}  // namespace

bool ScreenReaderWanted(const ProgramArguments& given, const char* environmentValue) {
  // The option wins over the environment: VSX128_SCREEN_READER=0 does not switch it off.
  if (given.screenReader) return true;
  // The null test comes first because the other two read the value. Only an empty value and
  // exactly "0" mean off, so "00" or "no" turns it on.
  return environmentValue != nullptr && *environmentValue != '\0' &&
         std::string_view(environmentValue) != "0";
}

std::string UsageText() {
  std::string text(kUsageStart);
  text += kCommandsHeading;
  text += kCommandLineSynopsis;
  text += kUsageEnd;
  return text;
}

ProgramArguments ParseProgramArguments(std::span<const std::string_view> args,
                                       bool inputIsTerminal) {
  // This stands ahead of the option loop, so whatever follows a command word, --help included,
  // goes to ParseCommandLine and is not judged here.
  if (!args.empty() && IsSubcommandWord(args.front())) {
    ProgramArguments given{ProgramAction::kSubcommand, {}, {}, {}, false};
    Refusable<Invocation> parsed = ParseCommandLine(args, inputIsTerminal);
    if (parsed) {
      given.invocation = *std::move(parsed);
    } else {
      given.problem = parsed.Why();
    }
    return given;
  }
  // Tested after the command words, or "book" itself would be refused wherever no file has that
  // name.
  if (!args.empty() && IsMistypedFirstWord(args.front())) return MistypedFirstWord(args.front());
  ProgramArguments given;
  // Once "--" has been seen, each later word is taken as a FILE: "-- -x" opens "-x", and a second
  // "--" is a file name too.
  bool optionsEnded = false;
  for (const std::string_view word : args) {
    if (!optionsEnded && word == "--") {
      optionsEnded = true;
      continue;
    }
    // A lone "-" is only one letter long, so it is no option and falls through to be the FILE.
    if (!optionsEnded && word.size() > 1 && word[0] == '-') {
      // "vsx128 -d letter.VSX", as other tools are told what to do.
      for (const auto& [option, command] : kCommandsForOptions) {
        // The table's text finishes this sentence: "-d" gives "-d is no option here; to decrypt,
        // use: vsx128 decrypt FILE.VSX...".
        if (word == option) {
          return Bad(std::string(option) + " is no option here; to " + std::string(command));
        }
      }
      // How the screens show themselves, beside FILE or not.
      if (word == kScreenReaderOption) {
        // The loop goes on from here, so the option may stand before or after FILE, and giving it
        // twice changes nothing.
        given.screenReader = true;
        continue;
      }
      const bool help = word == "--help" || word == "-h";
      // The count below takes in each word of the line, so "--screen-reader --help" is refused as
      // well.
      if (help || word == "--version") {
        // These stand alone: "--help FILE" asks for two things at once.
        if (args.size() != 1) return Bad("an option takes no other arguments: " + QuotedName(word));
        return {help ? ProgramAction::kHelp : ProgramAction::kVersion, {}, {}, {}, false};
      }
      // "-help" is one step from "--help" and gets a hint. "-x" has a reach of one step, is near
      // none of these, and is only called unknown.
      constexpr std::string_view kProgramOptions[] = {"--help", "--version", kScreenReaderOption};
      const std::optional<std::string_view> meant = NearestWord(word, kProgramOptions);
      return Bad("unknown option: " + QuotedName(word) +
                 (meant ? "; did you mean 'vsx128 " + std::string(*meant) + "'?" : ""));
    }
    // An empty `file` can stand for "none yet" only because the next line refuses an empty word.
    // For "./a ./b" the message names "./b".
    if (!given.file.empty()) return Bad("only one FILE can be opened: " + QuotedName(word));
    if (word.empty()) return Bad("FILE is empty");
    given.file = word;
  }
  // With no arguments at all the loop never runs, and this is the default value: kScreens with no
  // file.
  return given;
}

}  // namespace vsx
