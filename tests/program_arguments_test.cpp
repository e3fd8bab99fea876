// The arguments: what each set of them asks for, the usage text, and
// the program started with FILE, found or not, after the About box.
#include "cli/args/program_arguments.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/shell.h"
#include "cli/args/arguments.h"
#include "console/console.h"
#include "dos/host_names.h"
#include "state/working_file.h"
#include "tests/support/program_test.h"

namespace vsx {
namespace {

using testing::ProgramTest;

// Run in a folder that holds letter.txt, c:\vsx.dat and bok, so that a
// first word names a file there or does not.
TEST_F(ProgramTest, ArgumentsAndWhatTheyAskFor) {
  WriteFile(workDir + "/letter.txt", "Dear");
  WriteFile(workDir + "/c:\\vsx.dat", "x");
  WriteFile(workDir + "/bok", "a file named like a mistyped command");
  using enum ProgramAction;
  struct Case {
    std::vector<std::string_view> args;
    ProgramAction action;
    std::string file;
    std::string problemStart;  // for kBad
  };
  const Case cases[] = {
      {{}, kScreens, "", ""},
      {{"--help"}, kHelp, "", ""},
      {{"-h"}, kHelp, "", ""},
      {{"--version"}, kVersion, "", ""},
      {{"letter.txt"}, kScreens, "letter.txt", ""},
      {{"/tmp/Документы/письмо.txt"}, kScreens, "/tmp/Документы/письмо.txt", ""},
      {{"c:\\vsx.dat"}, kScreens, "c:\\vsx.dat", ""},
      {{"-"}, kScreens, "-", ""},
      {{"--", "-h"}, kScreens, "-h", ""},
      {{"--", "--"}, kScreens, "--", ""},
      {{"--"}, kScreens, "", ""},
      // A first word that names a command is the command-line mode's, with
      // every argument after it; "--" or "./" makes it a FILE.
      {{"encrypt", "--to", "Ann", "a.txt"}, kSubcommand, "", ""},
      {{"book", "--help"}, kSubcommand, "", ""},
      {{"--", "key"}, kScreens, "key", ""},
      {{"./key"}, kScreens, "./key", ""},
      {{"letter.txt", "key"}, kBad, "", "only one FILE"},
      {{"-x"}, kBad, "", "unknown option: -x"},
      {{"--helpme"}, kBad, "", "unknown option: --helpme; did you mean 'vsx128 --help'?"},
      {{"-d", "letter.VSX"}, kBad, "", "-d is no option here; to decrypt, use: vsx128 decrypt"},
      {{"-e"}, kBad, "", "-e is no option here; to encrypt, use: vsx128 encrypt --to NAME"},
      {{"--help", "letter.txt"}, kBad, "", "an option takes no other"},
      {{"letter.txt", "--version"}, kBad, "", "an option takes no other"},
      {{"letter.txt", "bok"}, kBad, "", "only one FILE"},
      {{""}, kBad, "", "FILE is empty"},
      // A first word that is neither a command nor anything here is a
      // mistake, hinted at when a command is near; a file of that name, a
      // path, or "--" before it still opens it.
      {{"bok"}, kScreens, "bok", ""},
      {{"boook"}, kBad, "", "no command or file is named 'boook'; did you mean 'vsx128 book'?"},
      {{"encrpyt", "--to", "Ann", "a.txt"},
       kBad,
       "",
       "no command or file is named 'encrpyt'; did you mean 'vsx128 encrypt'?"},
      {{"dcrypt", "x.VSX"},
       kBad,
       "",
       "no command or file is named 'dcrypt'; did you mean 'vsx128 decrypt'?"},
      {{"help"}, kBad, "", "no command or file is named 'help'; did you mean 'vsx128 --help'?"},
      {{"version"},
       kBad,
       "",
       "no command or file is named 'version'; did you mean 'vsx128 --version'?"},
      {{"kye"}, kBad, "", "no command or file is named 'kye'; did you mean 'vsx128 key'?"},
      {{"a.txt"}, kBad, "", "no command or file is named 'a.txt'; the commands are key, book"},
      {{"zz"}, kBad, "", "no command or file is named 'zz'; the commands are"},
      {{"./boook"}, kScreens, "./boook", ""},
      {{"--", "boook"}, kScreens, "boook", ""},
      {{"nowhere/letter.txt"}, kScreens, "nowhere/letter.txt", ""},
      // A problem goes to the terminal as it is: what it names of the
      // arguments is quoted where it is not plain.
      {{"\x1b[2J"}, kBad, "", "no command or file is named $'\\033''[2J'; the commands are"},
      {{"letter.txt", "b\nc"}, kBad, "", "only one FILE can be opened: 'b'$'\\n''c'"},
      {{"-\x1b"}, kBad, "", "unknown option: '-'$'\\033'"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string_view a : c.args) {
      shown += '[';
      shown += a;
      shown += ']';
    }
    const ProgramArguments given = ParseProgramArguments(c.args);
    EXPECT_EQ(given.action, c.action) << shown;
    EXPECT_EQ(given.file, c.file) << shown;
    EXPECT_EQ(given.problem.substr(0, c.problemStart.size()), c.problemStart) << shown;
  }
}

// A command's line is read with the program's arguments, once: the
// command-line mode runs what was read there, or tells why it was refused.
TEST(ProgramArgumentsTest, ACommandsLineIsReadWithThem) {
  struct Case {
    std::vector<std::string_view> args;
    bool inputIsTerminal;
    std::optional<Subcommand> read;  // nothing: refused
    std::string problem;
  };
  const Case cases[] = {
      {{"book", "check"}, true, Subcommand::kBookCheck, ""},
      {{"book", "--help"}, true, Subcommand::kHelp, ""},
      // encrypt with no FILE reads standard input that is no terminal.
      {{"encrypt", "--to", "Ann"}, false, Subcommand::kEncrypt, ""},
      {{"encrypt", "--to", "Ann"},
       true,
       std::nullopt,
       "'encrypt' needs at least one file, or - for standard input"},
      {{"book", "ad", "Dave"},
       true,
       std::nullopt,
       "unexpected argument 'ad'; did you mean 'vsx128 book add'?"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string_view a : c.args) shown.append(a).append(" ");
    SCOPED_TRACE(shown);
    const ProgramArguments given = ParseProgramArguments(c.args, c.inputIsTerminal);
    EXPECT_EQ(given.action, ProgramAction::kSubcommand);
    ASSERT_EQ(given.invocation.has_value(), c.read.has_value());
    if (c.read) {
      EXPECT_EQ(given.invocation->subcommand, *c.read);
      EXPECT_EQ(given.invocation->fromInput, !c.inputIsTerminal);
    }
    EXPECT_EQ(given.problem, c.problem);
  }
}

// The screens keep the cursor on their focus by the option, which may
// stand beside FILE, or by the variable when it is set and not 0.
TEST(ProgramArgumentsTest, ScreenReaderModeByOptionOrVariable) {
  using enum ProgramAction;
  struct Case {
    std::vector<std::string_view> args;
    const char* variable;  // null: unset
    ProgramAction action;
    std::string file;
    bool wanted;
  };
  const Case cases[] = {
      {{}, nullptr, kScreens, "", false},
      {{"--screen-reader"}, nullptr, kScreens, "", true},
      {{"--screen-reader", "-"}, nullptr, kScreens, "-", true},
      {{"-", "--screen-reader"}, nullptr, kScreens, "-", true},
      {{"--", "--screen-reader"}, nullptr, kScreens, "--screen-reader", false},
      {{}, "1", kScreens, "", true},
      {{}, "yes", kScreens, "", true},
      {{}, "0", kScreens, "", false},
      {{}, "", kScreens, "", false},
      {{"--screen-reader"}, "0", kScreens, "", true},
      // A bad command line starts no screen.
      {{"--screen-reader", "--help"}, nullptr, kBad, "", false},
      {{"--screen-reader", "-x"}, nullptr, kBad, "", false},
  };
  for (const Case& c : cases) {
    const ProgramArguments given = ParseProgramArguments(c.args);
    const std::string shown = c.args.empty() ? "(none)" : std::string(c.args.front());
    EXPECT_EQ(given.action, c.action) << shown << " " << given.problem;
    EXPECT_EQ(given.file, c.file) << shown;
    EXPECT_EQ(ScreenReaderWanted(given, c.variable), c.wanted)
        << shown << " with " << (c.variable ? c.variable : "no variable");
  }
  EXPECT_EQ(ParseProgramArguments(std::vector<std::string_view>{"--screen-readr"}).problem,
            "unknown option: --screen-readr; did you mean 'vsx128 --screen-reader'?");
  EXPECT_EQ(ParseProgramArguments(std::vector<std::string_view>{"--screen-reader", "-x"}).problem,
            "unknown option: -x");
}

// A refusal is one line for the terminal: an argument it names is quoted
// where it is not plain, as every name the command line shows.
TEST(CommandLineTest, RefusalsQuoteTheArgumentsTheyName) {
  struct Case {
    std::vector<std::string_view> args;
    std::string error;
  };
  const Case cases[] = {
      {{"book", "ad", "Dave"}, "unexpected argument 'ad'; did you mean 'vsx128 book add'?"},
      {{"book", "add", "Ann", "K", "x\x1b[2Jy"}, "unexpected argument 'x'$'\\033''[2Jy'"},
      {{"decrypt", "--frob\nx"}, "unknown option '--frob'$'\\n''x'"},
      {{"encrypt", "--to", "Ann", "--slot", "1\xff", "a"},
       "--slot needs a record number, not '1'$'\\377'"},
      {{"book", ""}, "unexpected argument ''"},
      // A mistyped option, as a mistyped command, gets the nearest.
      {{"encrypt", "--recipent", "Ann", "a"},
       "unknown option '--recipent'; did you mean '--recipient'?"},
      {{"decrypt", "--outptu=x", "a"}, "unknown option '--outptu=x'; did you mean '--output'?"},
      {{"decrypt", "--zzz", "a"}, "unknown option '--zzz'"},
      // On a terminal, encrypt says how to read standard input.
      {{"encrypt", "--to", "Ann"}, "'encrypt' needs at least one file, or - for standard input"},
  };
  for (const Case& c : cases) {
    const Refusable<Invocation> parsed = ParseCommandLine(c.args);
    ASSERT_FALSE(parsed) << c.error;
    EXPECT_EQ(parsed.Why(), c.error);
  }
}

// An empty operand is an operand, a file named "", never the subword of
// the form without one.
TEST(CommandLineTest, AnEmptyFirstOperandIsAFile) {
  struct Case {
    std::vector<std::string_view> args;
    std::vector<std::string> files;
  };
  const Case cases[] = {
      {{"info", "", "a.VSX"}, {"", "a.VSX"}},
      {{"decrypt", ""}, {""}},
      {{"encrypt", "--to", "Ann", "", "letter.txt"}, {"", "letter.txt"}},
  };
  for (const Case& c : cases) {
    const Refusable<Invocation> invocation = ParseCommandLine(c.args);
    ASSERT_TRUE(invocation) << invocation.Why();
    EXPECT_EQ(invocation->files, c.files);
  }
}

// The long forms other tools spell, encrypt reading standard input when
// it is no terminal, --quiet, and --help of one command.
TEST(CommandLineTest, LongFormsQuietStandardInputAndOneCommandsHelp) {
  const std::vector<std::string_view> longForms = {"encrypt", "--recipient", "Ann", "--output",
                                                   "x.VSX",   "-q",          "a"};
  Refusable<Invocation> invocation = ParseCommandLine(longForms);
  ASSERT_TRUE(invocation) << invocation.Why();
  EXPECT_EQ(invocation->name, "Ann");
  EXPECT_EQ(invocation->output, "x.VSX");
  EXPECT_TRUE(invocation->quiet);

  const std::vector<std::string_view> noFile = {"encrypt", "-r", "Ann"};
  invocation = ParseCommandLine(noFile, /*inputIsTerminal=*/false);
  ASSERT_TRUE(invocation) << invocation.Why();
  EXPECT_TRUE(invocation->fromInput);
  EXPECT_EQ(invocation->output, "-");
  const std::vector<std::string_view> decryptNoFile = {"decrypt"};
  EXPECT_FALSE(ParseCommandLine(decryptNoFile, false));

  const std::vector<std::string_view> help = {"book", "add", "--help"};
  invocation = ParseCommandLine(help);
  ASSERT_TRUE(invocation) << invocation.Why();
  EXPECT_EQ(invocation->subcommand, Subcommand::kHelp);
  const std::string usage = CommandSynopsis(invocation->helpFor);
  EXPECT_EQ(usage.find("  vsx128 book add NAME KEY"), 0u) << usage;
  EXPECT_NE(usage.find("  vsx128 book add -"), std::string::npos) << usage;
  EXPECT_EQ(usage.find("book delete"), std::string::npos) << usage;
  // "book" gives every form of book and nothing else; "" every form.
  const std::string book = CommandSynopsis("book");
  EXPECT_NE(book.find("vsx128 book import"), std::string::npos);
  EXPECT_EQ(book.find("vsx128 key"), std::string::npos);
  EXPECT_EQ(CommandSynopsis(""), kCommandLineSynopsis);
}

TEST(ProgramArgumentsTest, UsageTextCoversModesCommandsFilesEnvironmentExitCodesAndStrength) {
  const std::string usage = UsageText();
  for (const char* part :
       {"Usage: vsx128 [--screen-reader] [FILE]", "vsx128 COMMAND", "--help | -h | --version",
        "vsx128 encrypt --to NAME [--slot N] [--keep-extension] FILE...", "c:\\vsx10\\pdata.dat",
        "c:\\vsx.dat", "c:\\vsx10\\records.dat", "XDG_DATA_HOME", "HOME", "TERM",
        "VSX128_SCREEN_READER", "Exit codes", "  1    the full-screen program's normal end",
        "  15   the address book holds 200 records", "  64   a bad command line",
        "anyone with a .VSX file can restore it", "keep secrets in a modern tool",
        "  20   a .VSX damaged or changed",
        "No proof of sender or content: a changed or cut .VSX may restore with exit 0."}) {
    EXPECT_NE(usage.find(part), std::string::npos) << part;
  }
  std::size_t start = 0;
  while (start < usage.size()) {
    const std::size_t end = usage.find('\n', start);
    ASSERT_NE(end, std::string::npos) << "the text ends with a newline";
    EXPECT_LE(end - start, 80u) << usage.substr(start, end - start);
    start = end + 1;
  }
}

class StartFileTest : public ProgramTest {
 protected:
  // The cells of the statistics box's File line, from column 18 to 80.
  static constexpr std::size_t kFileLineCells = 63;
  // Starts the program with `hostFile`, closes the About box and ends on
  // the main screen with Esc.
  void StartWith(const std::string& hostFile) {
    script.PushKeys({kKeyEsc, kKeyEsc});
    ASSERT_EQ(Run([&] { RunProgramOn(hostFile); }), 1);
  }
  // The first (or last) frame that shows `utf8`, or -1.
  int FirstFrameWith(std::string_view utf8, int row = 0, bool last = false) const {
    const auto& frames = script.Frames();
    int found = -1;
    for (std::size_t i = 0; i < frames.size(); ++i) {
      const std::string text = row ? RowText(frames[i].screen, row) : ScreenText(frames[i].screen);
      if (text.find(utf8) == std::string::npos) continue;
      found = static_cast<int>(i);
      if (!last) break;
    }
    return found;
  }
};

TEST_F(StartFileTest, FileGivenOpensAfterTheAboutBox) {
  mkdir((workDir + "/Документы").c_str(), 0700);
  WriteFile(workDir + "/letter.txt", "Dear");
  WriteFile(workDir + "/Документы/письмо.txt", "Dear");
  WriteFile(workDir + "/c:notes", "Dear");
  WriteFile(driveC + "/notes", "on the drive");
  struct Case {
    std::string hostFile;
    std::string shown;  // on the statistics box's File line
  };
  const Case cases[] = {
      {"letter.txt", "letter.txt"},
      {workDir + "/letter.txt", workDir + "/letter.txt"},
      {"Документы/письмо.txt", std::string(9, '?') + "/" + std::string(6, '?') + ".txt"},
      // A host path: "c:notes" is a name in the current folder.
      {"c:notes", "c:notes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hostFile);
    ResetConsole();
    script.ClearRecords();
    StartWith(c.hostFile);
    EXPECT_EQ(WorkingFile.file.dos, PathFromHost(c.hostFile));
    EXPECT_EQ(WorkingFile.file.dos.HostSpelling(), c.hostFile);
    EXPECT_EQ(WorkingFile.openFlag, OpenFlag::kYes);
    EXPECT_EQ(WorkingFile.statisticsShown, 1);
    const int about = FirstFrameWith("About VSX 128");
    const int statistics = FirstFrameWith("Open File:  Statistics");
    ASSERT_GE(about, 0);
    EXPECT_GT(statistics, about) << "the About box shows first";
    // A name longer than the File line runs on past column 80: the line
    // holds its start, whatever the length of the test folder's path.
    EXPECT_GE(FirstFrameWith(c.shown.substr(0, kFileLineCells), 15), statistics);
    EXPECT_TRUE(script.Tones().empty());
  }
}

TEST_F(StartFileTest, FileThatCannotBeOpenedGivesTheNoticeThenTheMainScreen) {
  mkdir((workDir + "/folder").c_str(), 0700);
  for (const char* hostFile : {"missing.txt", "folder", "nowhere/letter.txt", "\xff.txt"}) {
    SCOPED_TRACE(hostFile);
    ResetConsole();
    script.ClearRecords();
    StartWith(hostFile);
    EXPECT_EQ(WorkingFile.file.dos, "none");
    EXPECT_EQ(WorkingFile.openFlag, OpenFlag::kUnset);
    const int about = FirstFrameWith("About VSX 128");
    const int notice = FirstFrameWith("--->  FILE NOT FOUND  <---", 13);
    ASSERT_GE(about, 0);
    EXPECT_GT(notice, about);
    ASSERT_EQ(script.Tones().size(), 2u);
    EXPECT_EQ(script.Tones()[0].hertz, 700);
    EXPECT_EQ(FirstFrameWith("Open File:  Statistics"), -1);
    EXPECT_GT(FirstFrameWith("VSX : Personal Information", 6, true), notice)
        << "then the main screen";
  }
}

}  // namespace
}  // namespace vsx
