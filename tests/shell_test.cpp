// The shell through the scripted console: start-up, the main screen, the
// command loop, the menus, Open and Close file, and the About box.
#include "app/shell.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "app/about_box.h"
#include "app/command_loop.h"
#include "app/main_screen.h"
#include "app/menus.h"
#include "app/working_file_commands.h"
#include "console/console.h"
#include "crypt/crypt_commands.h"
#include "dos/drive_lock.h"
#include "help/help_contents.h"
#include "keys/address_book_commands.h"
#include "keys/new_public_key_command.h"
#include "state/command_word.h"
#include "state/main_screen_hooks.h"
#include "state/working_file.h"
#include "tests/support/program_test.h"
#include "tests/support/screen_cells.h"

namespace vsx {
namespace {

using testing::ProgramTest;

// The 41 characters left on row 1 when the program ends, and the start of the farewell text that
// ProgramStop carries.
constexpr char kExitLine[] = "Lanternfish Software  VSX 128 Version 1.0";

// Drives the shell with queued keys and inspects the screen, the shared state and the frames the
// script recorded. Run gives the exit code if the code under test ended the program, and nothing
// if it returned.
class ShellTest : public ProgramTest {
 protected:
  // Runs the command loop until the keys queued so far, then Esc, end it.
  std::optional<int> RunLoop() {
    // Esc ends the loop only on the main screen. If the queued keys leave a menu or box open, this
    // Esc closes that instead, and the loop then throws for want of a key.
    script.PushKey(kKeyEsc);
    return Run(CommandLoop);
  }
  // Three lines: the name and the two halves of the key. The key needs at least 32 characters, or
  // substr throws.
  void WritePersonalData(const std::string& name, const std::string& key) {
    WriteFile(driveC + "/vsx10/pdata.dat",
              name + "\r\n" + key.substr(0, 32) + "\r\n" + key.substr(32) + "\r\n");
  }
};

TEST_F(ShellTest, StartUpShowsTheAboutBoxOverTheMainScreenUntilEsc) {
  // None of these closes the box, so the script runs dry while the box is still up, and the checks
  // below see it.
  script.PushKeys({kKeyEnter, 'x', 0, kScanUp});  // ignored by the About box
  EXPECT_THROW(Run(RunProgram), ScriptExhausted);
  EXPECT_EQ(TextAt(15, 8, 50), "╔════ About VSX 128 ═════════════════════════════╗");
  EXPECT_EQ(TextAt(15, 9, 50), "║ Lanternfish Software                           ║");
  EXPECT_EQ(TextAt(15, 11, 50), "║              VSX 128 Version 1.0               ║");
  EXPECT_EQ(TextAt(15, 15, 50), "║     PRESS ESCAPE TO RETURN TO MAIN SCREEN      ║");
  ExpectScreenMatchesFixture("about_box");

  // The first Esc closes the About box, the second ends the program from the main screen.
  script.PushKeys({kKeyEsc, kKeyEsc});
  ResetConsole();
  const std::optional<int> code = Run(RunProgram);
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 1);
  EXPECT_TRUE(script.FrameShowed("VSX : Personal Information"));
}

TEST_F(ShellTest, MainScreenWithoutPersonalDataOrOpenFile) {
  DrawMainScreen();
  EXPECT_EQ(TextAt(20, 7, 4), "None");
  EXPECT_EQ(TextAt(20, 8, 4), "None");
  EXPECT_EQ(CurrentAttr(), 0x1E);  // callers rely on yellow on blue
  EXPECT_EQ(CurrentScreen().cursorColumn, 1);
  EXPECT_EQ(CurrentScreen().cursorRow, 1);
  EXPECT_TRUE(CurrentScreen().mouseShown);
  std::string desktopRow;
  for (int i = 0; i < 80; ++i) desktopRow += "│";
  for (int row = 12; row <= 23; ++row) EXPECT_EQ(TextAt(1, row), desktopRow) << row;
  ExpectScreenMatchesFixture("main_screen");
}

TEST_F(ShellTest, MainScreenShowsThePersonalDataLinesAsTheyStand) {
  const std::string key = std::string(31, '0') + "1" + std::string(32, '1');
  WritePersonalData("Ada", key);
  PersonalDataChanged();
  DrawMainScreen();
  EXPECT_EQ(TextAt(20, 7, 4), "Ada ");
  EXPECT_EQ(TextAt(20, 8, 32), key.substr(0, 32));
  EXPECT_EQ(TextAt(20, 9, 32), key.substr(32));
  EXPECT_EQ(AttrAt(20, 8), 0x1E);
}

// The key pair found at start-up is the one the main screen shows.
TEST_F(ShellTest, StartUpShowsThePersonalDataFound) {
  WritePersonalData("Ada", std::string(64, '1'));
  script.PushKeys({kKeyEsc, kKeyEsc});
  const std::optional<int> code = Run(RunProgram);
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 1);
  EXPECT_TRUE(script.FrameShowed("User Name  :  Ada", 7));
  EXPECT_TRUE(script.FrameShowed("Public Key :  " + std::string(32, '1'), 8));
}

// A repaint draws the personal data as last read and opens no file: the
// file is read again only once a change is told.
TEST_F(ShellTest, MainScreenRepaintsThePersonalDataItReadUntilToldOfAChange) {
  const std::string adaKey = std::string(64, '0');
  const std::string bobKey = std::string(64, '1');
  const std::string pdata = driveC + "/vsx10/pdata.dat";
  WritePersonalData("Ada", adaKey);
  PersonalDataChanged();
  WritePersonalData("Bob", bobKey);
  DrawMainScreen();
  RestoreMenuArea();
  EXPECT_EQ(TextAt(20, 7, 4), "Ada ");
  EXPECT_EQ(TextAt(20, 8, 32), adaKey.substr(0, 32));

  PersonalDataChanged();
  RestoreMenuArea();
  EXPECT_EQ(TextAt(20, 7, 4), "Bob ");
  EXPECT_EQ(TextAt(20, 8, 32), bobKey.substr(0, 32));

  ASSERT_EQ(unlink(pdata.c_str()), 0);
  PersonalDataChanged();
  DrawMainScreen();
  EXPECT_EQ(TextAt(20, 7, 4), "None");
  EXPECT_EQ(TextAt(20, 8, 4), "None");
}

TEST_F(ShellTest, StatisticsBoxForPlainEncryptedAndBrokenFiles) {
  enum class Kind { kFile, kMissing, kFifo, kUnreadable };
  struct Case {
    const char* intent;
    std::string bytes;
    Kind kind;
    std::string encrypted, to, from;
  };
  // Names are stored through the shift: 'A' (65) is 193, 'B' is 194.
  const Case cases[] = {
      {"plain file", "hello", Kind::kFile, "No", "", ""},
      {"encrypted header", "\x1b\xc1\xc2\x1b\xc2\x1b" + std::string(64, '\0'), Kind::kFile, "Yes",
       "AB", "B"},
      {"plain file that begins with 27", "\x1b\xc1", Kind::kFile, "Yes", "A", ""},
      {"ends inside the first name", "\x1b\xc1\xc1", Kind::kFile, "Yes", "AA", ""},
      {"empty file", "", Kind::kFile, "No", "", ""},
      {"missing file", "", Kind::kMissing, "No", "", ""},
      // A pipe with a writer that sends nothing must not hold up the box.
      {"a FIFO", "", Kind::kFifo, "No", "", ""},
      // A file whose every read fails (EIO): the box only reads, so it shows
      // what it could read and the program goes on.
      {"a file whose read fails", "", Kind::kUnreadable, "No", "", ""},
  };
  for (const Case& c : cases) {
    const std::string path = workDir + "/f.dat";
    int writer = -1;
    switch (c.kind) {
      case Kind::kFile:
        WriteFile(path, c.bytes);
        break;
      case Kind::kMissing:
        break;
      case Kind::kFifo:
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        writer = open(path.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(writer, 0);
        break;
      case Kind::kUnreadable:
        ASSERT_EQ(symlink("/proc/self/mem", path.c_str()), 0);
        break;
    }
    OpenWorking("f.dat");
    EXPECT_EQ(Run(DrawMainScreen), std::nullopt) << c.intent << ": " << LastErrorLine();
    EXPECT_EQ(TextAt(18, 15, 5), "f.dat") << c.intent;
    EXPECT_EQ(TextAt(18, 16, 3), (c.encrypted + "   ").substr(0, 3)) << c.intent;
    EXPECT_EQ(TextAt(18, 17, 4), (c.to + "    ").substr(0, 4)) << c.intent;
    EXPECT_EQ(TextAt(18, 18, 4), (c.from + "    ").substr(0, 4)) << c.intent;
    if (writer >= 0) close(writer);
    std::remove(path.c_str());
  }
}

TEST_F(ShellTest, StatisticsBoxOnlyWhileTheFileIsMarkedOpen) {
  WriteFile(workDir + "/a.txt", "abc");
  WorkingFile.file = Resolve("a.txt");
  for (const OpenFlag flag : {OpenFlag::kUnset, OpenFlag::kNo}) {
    WorkingFile.openFlag = flag;
    DrawMainScreen();
    EXPECT_EQ(TextAt(4, 14, 7), "│││││││") << static_cast<int>(flag);
  }
  WorkingFile.openFlag = OpenFlag::kYes;
  DrawMainScreen();
  EXPECT_EQ(TextAt(4, 14, 7), "╔═════ ");
  EXPECT_EQ(TextAt(61, 15, 1), "│");
  EXPECT_EQ(AttrAt(61, 15), 0x07);  // shadow: light grey on black
  std::string shadowRow;
  for (int i = 0; i < 57; ++i) shadowRow += "│";
  EXPECT_EQ(TextAt(5, 20, 57), shadowRow);
  // The menu area's repaint leaves a statistics box that is on screen.
  WorkingFile.openFlag = OpenFlag::kNo;
  RestoreMenuArea();
  EXPECT_EQ(TextAt(4, 14, 7), "╔═════ ");
}

TEST_F(ShellTest, LongWorkingFileNamesRunOverTheBorder) {
  const std::string name(50, 'n');
  WriteFile(workDir + "/" + name, "x");
  OpenWorking(name);
  DrawMainScreen();
  EXPECT_EQ(TextAt(18, 15, 50), name);
}

// The notice of a wait for another program's lock takes row 25 but for its
// last cell: the console writes that cell and then scrolls the whole screen
// up a row. A path too long for the row is cut there.
TEST_F(ShellTest, TheLockWaitNoticeStopsShortOfTheScreensLastCell) {
  DrawMainScreen();
  const Screen before = CurrentScreen();
  const std::string path = "c:\\vsx10\\" + std::string(40, 'x') + ".dat";
  Screen shown;
  const int result = TakeLockTelling(
      [&](bool wait) {
        if (!wait) {
          errno = EWOULDBLOCK;
          return -1;
        }
        shown = CurrentScreen();
        return 0;
      },
      path);
  EXPECT_EQ(result, 0);
  const std::string notice = "STATUS:  Waiting for another program to finish with " + path;
  EXPECT_EQ(testing::CellText(shown, 1, 25, 79), notice.substr(0, 79));
  EXPECT_EQ(shown.At(79, 25).attr, 0x4E);  // yellow on red
  EXPECT_EQ(shown.At(80, 25), before.At(80, 25));
  for (int row = 1; row < 25; ++row) {
    EXPECT_EQ(testing::CellText(shown, 1, row), testing::CellText(before, 1, row)) << "row " << row;
  }
}

TEST_F(ShellTest, EscOnTheMainScreenEndsWithCodeOneAndTheExitLine) {
  const std::optional<int> code = RunLoop();
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 1);
  EXPECT_EQ(TextAt(1, 1, 41), kExitLine);
  // Row 2 is blank because the screen was cleared, and the cursor waits on row 3 for the host's
  // next output.
  EXPECT_EQ(TextAt(1, 2, 10), "          ");
  EXPECT_EQ(CurrentScreen().cursorRow, 3);
  EXPECT_EQ(CurrentScreen().cursorColumn, 1);
  EXPECT_EQ(AttrAt(1, 1), 0x07);
  EXPECT_FALSE(CurrentScreen().mouseShown);
}

TEST_F(ShellTest, FileExitGivesTheSameEndAsEsc) {
  script.PushExtended(kScanAltF);
  script.PushKey('e');
  try {
    // Called without Run, which would hand back just the code: the farewell text has to be read
    // from the exception itself.
    CommandLoop();
  } catch (const ProgramStop& stop) {
    EXPECT_EQ(stop.code, 1);
    // The two line ends match the screen: from the text on row 1 they lead to row 3, where the
    // cursor is expected below.
    EXPECT_EQ(stop.farewell, std::string(kExitLine) + "\n\n");
  }
  EXPECT_EQ(TextAt(1, 1, 41), kExitLine);
  EXPECT_EQ(CurrentScreen().cursorRow, 3);
  EXPECT_EQ(script.PendingKeys(), 0u);
}

TEST_F(ShellTest, OrdinaryCharactersAndOtherExtendedKeysOpenNothing) {
  DrawMainScreen();
  script.PushKey('!');           // the code of Alt+F's scan code, typed
  script.PushExtended(kScanUp);  // an arrow
  script.PushExtended(59);       // F1
  script.PushKey(130);           // é: Alt+i sent as the eighth bit
  EXPECT_EQ(RunLoop(), 1);
  EXPECT_TRUE(CommandWord.empty());
  EXPECT_FALSE(script.FrameShowed("New Public Key"));
}

// Alt+letter, F10 for the File menu, and Alt sent as the eighth bit: the
// Latin-1 letter it makes, æ for Alt+f, reaches the main screen as its
// CP437 code.
TEST_F(ShellTest, AltKeysOpenTheirMenus) {
  struct Case {
    std::vector<int> keys;
    int column;
    const char* firstEntry;
  };
  const Case cases[] = {{{0, kScanAltF}, 1, "│ New Public Key │"},
                        {{0, kScanAltK}, 10, "│ Add a record...    │"},
                        {{0, kScanAltE}, 19, "│ Encrypt file to...   │"},
                        {{0, kScanAltH}, 39, "│ Contents       │"},
                        {{0, kScanF10}, 1, "│ New Public Key │"},
                        {{145}, 1, "│ New Public Key │"},         // æ
                        {{146}, 1, "│ New Public Key │"},         // Æ
                        {{137}, 10, "│ Add a record...    │"},    // ë
                        {{134}, 19, "│ Encrypt file to...   │"},  // å
                        {{138}, 39, "│ Contents       │"}};       // è
  for (const Case& c : cases) {
    DrawMainScreen();
    for (const int key : c.keys) script.PushKey(key);
    EXPECT_THROW(Run(CommandLoop), ScriptExhausted);
    const std::string expected = c.firstEntry;
    EXPECT_EQ(TextAt(c.column, 4, static_cast<int>(expected.size() / 3 + 2)).substr(0, 3), "│")
        << c.keys.back();
    EXPECT_TRUE(TextAt(c.column, 4, 30).find(expected.substr(4, 8)) != std::string::npos)
        << c.keys.back();
    EXPECT_EQ(AttrAt(c.column + 2, 4), 0x4F) << "first entry highlighted";
    EXPECT_EQ(AttrAt(c.column, 2), 0x4F) << "title highlighted";
  }
}

TEST_F(ShellTest, FileMenuScreen) {
  DrawMainScreen();
  script.PushExtended(kScanAltF);
  EXPECT_THROW(Run(CommandLoop), ScriptExhausted);
  ExpectScreenMatchesFixture("file_menu");
}

// Each case opens a menu, presses keys, and checks the word it leaves.
TEST_F(ShellTest, MenuKeysAndTheWordsTheyLeave) {
  struct Case {
    const char* intent;
    void (*menu)();
    std::vector<int> keys;
    std::string word;
  };
  const Case cases[] = {
      {"Enter on the first entry", FileMenu, {kKeyEnter}, "new public key"},
      {"lower-case hot letter", FileMenu, {'o'}, "open file"},
      {"upper-case hot letter anywhere", FileMenu, {0, kScanDown, 'C'}, "close file"},
      {"Down then Enter", FileMenu, {0, kScanDown, kKeyEnter}, "open file"},
      {"Up wraps to the last entry", KeysMenu, {0, kScanUp, kKeyEnter}, "delete record"},
      {"Down wraps to the first", KeysMenu, {0, kScanDown, 0, kScanDown, kKeyEnter}, "add record"},
      {"capital P moves down", HelpMenu, {'P', kKeyEnter}, "help about"},
      {"lower-case p does nothing", HelpMenu, {'p', kKeyEnter}, "help contents"},
      {"capital M is Right", FileMenu, {'M'}, "key menu"},
      {"capital K is Left", FileMenu, {'K'}, "help menu"},
      {"End (scan 79, the letter O) chooses Open file", FileMenu, {0, 79}, "open file"},
      {"Right from Help opens File", HelpMenu, {0, kScanRight}, "file menu"},
      {"Left from File opens Help", FileMenu, {0, kScanLeft}, "help menu"},
      {"Right from Keys", KeysMenu, {0, kScanRight}, "encrypt menu"},
      {"Left from Keys", KeysMenu, {0, kScanLeft}, "file menu"},
      {"Right from Encrypt/Decrypt", EncryptDecryptMenu, {0, kScanRight}, "help menu"},
      {"Left from Encrypt/Decrypt", EncryptDecryptMenu, {0, kScanLeft}, "key menu"},
      {"Left from Help", HelpMenu, {0, kScanLeft}, "encrypt menu"},
      {"Encrypt hot letter", EncryptDecryptMenu, {'e'}, "encrypt file"},
      {"Decrypt hot letter", EncryptDecryptMenu, {'D'}, "decrypt file"},
      {"Esc leaves no word", EncryptDecryptMenu, {0, kScanDown, kKeyEsc}, ""},
      {"other keys do nothing", KeysMenu, {'x', '1', 0, 59, kKeyEnter}, "add record"},
  };
  for (const Case& c : cases) {
    DrawMainScreen();
    CommandWord.clear();
    for (const int key : c.keys) script.PushKey(key);
    EXPECT_EQ(Run(c.menu), std::nullopt) << c.intent;
    EXPECT_EQ(CommandWord, c.word) << c.intent;
    EXPECT_EQ(script.PendingKeys(), 0u) << c.intent;
  }
}

// The words as the menus leave them and the scripted runner takes them: each
// runs its own procedure, and a word off by a letter runs none.
TEST_F(ShellTest, EachCommandWordRunsItsProcedure) {
  // The table ties each word to the address of its procedure. The last three rows pin down exact
  // matching: a doubled blank, a capital letter and the empty word all give no handler.
  const struct {
    const char* word;
    CommandHandler handler;
  } cases[] = {
      {"file menu", FileMenu},
      {"encrypt menu", EncryptDecryptMenu},
      {"help menu", HelpMenu},
      {"key menu", KeysMenu},
      {"new public key", NewPublicKeyCommand},
      {"open file", OpenFileCommand},
      {"close file", CloseFileCommand},
      {"encrypt file", EncryptFileCommand},
      {"decrypt file", DecryptFileCommand},
      {"help contents", HelpContentsCommand},
      {"help about", AboutBox},
      {"add record", AddRecordCommand},
      {"delete record", DeleteRecordCommand},
      {"encrypt  file", nullptr},
      {"Open file", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) EXPECT_EQ(HandlerOfWord(c.word), c.handler) << c.word;
}

TEST_F(ShellTest, UpAndDownWrapInTheFileMenu) {
  DrawMainScreen();
  script.PushExtended(kScanUp);
  EXPECT_THROW(Run(FileMenu), ScriptExhausted);
  EXPECT_EQ(AttrAt(3, 9), 0x4F);  // Exit highlighted
  EXPECT_EQ(TextAt(3, 9, 14), "Exit          ");
  EXPECT_EQ(AttrAt(3, 4), 0x74);                 // New Public Key's hot letter back in red on grey
  EXPECT_THROW(Run(FileMenu), ScriptExhausted);  // a new opening starts on entry 1
  EXPECT_EQ(AttrAt(3, 4), 0x4F);
  EXPECT_EQ(AttrAt(3, 9), 0x74);
}

TEST_F(ShellTest, EscInAMenuKeepsTheStatisticsBox) {
  WriteFile(workDir + "/a.txt", "abc");
  OpenWorking("a.txt");
  DrawMainScreen();
  script.PushExtended(kScanAltK);
  script.PushKey(kKeyEsc);
  EXPECT_EQ(RunLoop(), 1);
  EXPECT_FALSE(script.Frames().empty());
  EXPECT_NE(RowText(script.Frames().back().screen, 15).find("a.txt"), std::string::npos);
}

// A word of a later row runs in the same pass; an earlier one waits for the
// next pass, which begins with a repaint. The log holds, in order, each
// repaint (with the word still pending at it) and each menu that opened (the
// title it shows in white on red on row 2 of its first frame).
std::vector<std::string> runLog;
// The repaint hook is a plain function and cannot capture the fixture, so the test puts the
// address of its script here before the loop runs.
const ScriptedBackend* loggedScript = nullptr;
// How many recorded frames the log has dealt with, so that each one is looked at once.
std::size_t framesLogged = 0;

// Collects the white on red cells of the title row. With no menu open the result is empty, which
// the caller takes as nothing to log.
std::string OpenMenuTitle(const Screen& screen) {
  std::string title;
  for (int column = 1; column <= kScreenColumns; ++column) {
    const Cell& cell = screen.At(column, 2);
    if (cell.attr == 0x4F) title.push_back(static_cast<char>(cell.ch));
  }
  return title;
}

// A menu gives a frame for each key it waits for, so a title equal to the last entry is not logged
// again. Once a repaint has been logged in between, the same menu counts as newly opened.
void LogMenusOpenedSinceLastEntry() {
  const auto& frames = loggedScript->Frames();
  for (; framesLogged < frames.size(); ++framesLogged) {
    const std::string title = OpenMenuTitle(frames[framesLogged].screen);
    if (!title.empty() && (runLog.empty() || runLog.back() != title)) runLog.push_back(title);
  }
}

// The shell, logging each repaint of the menu area.
class LoggingShell : public Shell {
 public:
  void RestoreMenuArea() override {
    LogMenusOpenedSinceLastEntry();
    runLog.push_back(CommandWord.empty() ? "repaint" : "repaint, pending " + CommandWord);
    Shell::RestoreMenuArea();
  }
};

TEST_F(ShellTest, ClearAndRepeatRunsLaterRowsInTheSamePass) {
  LoggingShell logging;
  runLog.clear();
  loggedScript = &script;
  framesLogged = 0;
  // Keys (opened directly) → Encrypt (row 2, next pass) → Help (row 3, same
  // pass) → File (row 1, another pass) → Esc.
  script.PushExtended(kScanAltK);
  script.PushExtended(kScanRight);
  script.PushExtended(kScanRight);
  script.PushExtended(kScanRight);
  script.PushKey(kKeyEsc);
  EXPECT_EQ(RunLoop(), 1);
  LogMenusOpenedSinceLastEntry();
  const std::vector<std::string> expected = {
      "repaint",  // each menu repaints as it opens
      "Keys",
      "repaint, pending encrypt menu",  // pass 1
      "repaint",
      "Encrypt/Decrypt",
      "repaint",  // Help's row comes later in the same pass
      "Help",
      "repaint, pending file menu",  // File's row is earlier: pass 2
      "repaint",
      "File",
      "repaint",  // after the dispatch
  };
  EXPECT_EQ(runLog, expected);
}

TEST_F(ShellTest, ChoosingACommandRunsItAndTheLoopWaitsWithNoWord) {
  WriteFile(workDir + "/letter.txt", "Dear");
  script.PushExtended(kScanAltF);
  script.PushKey('o');
  script.PushLine("letter.txt");
  script.PushKey('!');
  EXPECT_EQ(RunLoop(), 1);
  EXPECT_EQ(WorkingFile.file.dos, "letter.txt");
  EXPECT_TRUE(CommandWord.empty());
}

TEST_F(ShellTest, OpenFilePromptsInWhiteOnRed) {
  // No line is queued, so the command stops at its prompt and the box can be read from the screen.
  EXPECT_THROW(Run(OpenFileCommand), ScriptExhausted);
  EXPECT_EQ(TextAt(10, 10, 60), "╔════ Open a file to encrypt/decrypt/examine ══════════════╗");
  EXPECT_EQ(TextAt(10, 11, 20), "║ drive:\\path\\file: ");
  EXPECT_EQ(TextAt(10, 12, 1), "╚");
  EXPECT_EQ(AttrAt(30, 11), 0x4F);
  EXPECT_EQ(CurrentAttr(), 0x4F);  // typed text echoes in white on red
}

// In a field the eighth-bit form of Alt is the letter it makes.
TEST_F(ShellTest, OpenFileTakesAnEighthBitLetterAsTyped) {
  script.PushKeys({145, 'x'});
  EXPECT_THROW(Run(OpenFileCommand), ScriptExhausted);
  EXPECT_EQ(TextAt(30, 11, 2), "æx");
  EXPECT_EQ(TextAt(1, 2, 4), "File") << "no menu opened";
}

TEST_F(ShellTest, OpenFileFindsAFileAndShowsItsStatistics) {
  WriteFile(workDir + "/letter.txt", "Dear");
  chmod((workDir + "/letter.txt").c_str(), 0400);  // read-only files are found too
  script.PushLine("letter.txt");
  EXPECT_EQ(Run(OpenFileCommand), std::nullopt);
  EXPECT_EQ(WorkingFile.file.dos, "letter.txt");
  EXPECT_EQ(WorkingFile.openFlag, OpenFlag::kYes);
  EXPECT_EQ(WorkingFile.statisticsShown, 1);
  EXPECT_EQ(TextAt(18, 15, 10), "letter.txt");
  EXPECT_EQ(TextAt(18, 16, 3), "No ");
  EXPECT_TRUE(script.Tones().empty());
}

TEST_F(ShellTest, OpenFileThatIsNotFoundKeepsTheEarlierWorkingFile) {
  mkdir((workDir + "/folder").c_str(), 0700);
  for (const char* typed : {"", "missing.txt", "folder", "d:\\letter.txt", "c:\\nothing\\x"}) {
    ResetWorkingFile();
    script.ClearRecords();
    script.PushLine(typed);
    EXPECT_EQ(Run(OpenFileCommand), std::nullopt) << typed;
    EXPECT_EQ(WorkingFile.file.dos, "none") << typed;
    EXPECT_EQ(WorkingFile.openFlag, OpenFlag::kUnset) << typed;
    EXPECT_EQ(WorkingFile.statisticsShown, 0) << typed;
    ASSERT_EQ(script.Tones().size(), 2u) << typed;
    EXPECT_EQ(script.Tones()[0].hertz, 700);
    EXPECT_EQ(script.Tones()[1].at - script.Tones()[0].at, 200);
    EXPECT_EQ(script.Delays().back(), 1000);
    EXPECT_TRUE(script.FrameShowed("--->  FILE NOT FOUND  <---", 13)) << typed;
    EXPECT_EQ(TextAt(4, 14, 3), "│││") << "no statistics box: " << typed;
  }
}

TEST_F(ShellTest, CloseFileForgetsTheFileSilently) {
  WriteFile(workDir + "/a.txt", "abc");
  OpenWorking("a.txt");
  EXPECT_EQ(Run(CloseFileCommand), std::nullopt);
  EXPECT_EQ(WorkingFile.file.dos, "none");
  EXPECT_EQ(WorkingFile.openFlag, OpenFlag::kNo);
  EXPECT_EQ(WorkingFile.statisticsShown, 0);
  EXPECT_EQ(TextAt(4, 14, 3), "│││");
  // With no file open it still marks the file closed.
  ResetWorkingFile();
  EXPECT_EQ(Run(CloseFileCommand), std::nullopt);
  EXPECT_EQ(WorkingFile.openFlag, OpenFlag::kNo);
}

TEST_F(ShellTest, AboutBoxShadowMakesRoomForTheStatisticsBox) {
  DrawMainScreen();
  script.PushKey(kKeyEsc);
  ASSERT_EQ(Run(AboutBox), std::nullopt);
  const Screen& closed = script.Frames().front().screen;
  EXPECT_EQ(closed.At(16, 17).ch, 0xB3);
  EXPECT_EQ(closed.At(16, 17).attr, 0x07);
  EXPECT_EQ(closed.At(65, 9).ch, 0xB3);

  WriteFile(workDir + "/a.txt", "\x1b" + std::string(30, '\xc1'));  // a long To name
  OpenWorking("a.txt");
  DrawMainScreen();
  script.ClearRecords();
  script.PushKey(kKeyEsc);
  ASSERT_EQ(Run(AboutBox), std::nullopt);
  const Screen& open = script.Frames().front().screen;
  EXPECT_EQ(open.At(18, 17).ch, 'A');  // the To row keeps its text up to column 60
  EXPECT_EQ(open.At(47, 17).ch, 'A');
  EXPECT_EQ(open.At(60, 17).ch, 0xBA);
  EXPECT_EQ(open.At(61, 17).ch, 0xB3);
  EXPECT_EQ(open.At(61, 17).attr, 0x07);
  // Esc redraws the whole main screen, statistics box included.
  EXPECT_EQ(TextAt(18, 16, 3), "Yes");
  EXPECT_EQ(TextAt(15, 12, 3), "│││");
}

}  // namespace
}  // namespace vsx
