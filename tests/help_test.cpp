// The online help viewer through the scripted console: the frame, the ring of
// topics, the highlight, the full redraw on every pass, the keys it ignores,
// the way out, and the topic texts' fit in their rows.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_loop.h"
#include "console/console.h"
#include "cp437/cp437.h"
#include "help/help_contents.h"
#include "help/help_topics.h"
#include "state/command_word.h"
#include "state/main_screen_hooks.h"
#include "state/working_file.h"
#include "tests/support/program_test.h"
#include "tests/support/screen_cells.h"

namespace vsx {
namespace {

using testing::CellText;
using testing::ProgramTest;

// The high four bits hold the background and the low four the foreground: 0x1F is 15 (white) on 1
// (blue), and 0x4E is 14 (yellow) on 4 (red).
constexpr std::uint8_t kFrameAttr = 0x1F;      // white on blue
constexpr std::uint8_t kTitleAttr = 0x4F;      // white on red
constexpr std::uint8_t kHighlightAttr = 0x4E;  // yellow on red
constexpr std::uint8_t kPaneTextAttr = 0x1E;   // yellow on blue

// Rows 2 to 24 as the viewer's frame shows them.
const char* const kFrameRows[] = {
    "╔═══ Topic ════════╤═════════ Information ═════════════════════════════════════╗",
    "║  Encryption      │                                                           ║",
    "║  Public Keys     │                                                           ║",
    "╟──────────────────┤                                                           ║",
    "║  File menu       │                                                           ║",
    "║  Key menu        │                                                           ║",
    "║  Encrypt/Decrypt │                                                           ║",
    "║  Help menu       │                                                           ║",
    "╟──────────────────┤                                                           ║",
    "║  Sample use      │                                                           ║",
    "║  Security info   │                                                           ║",
    "╟──────────────────┤                                                           ║",
    "║  Press ESC to    │                                                           ║",
    "║   exit help      │                                                           ║",
    "║                  │                                                           ║",
    "║                  │                                                           ║",
    "║                  │                                                           ║",
    "║                  │                                                           ║",
    "║                  │                                                           ║",
    "║                  │                                                           ║",
    "║                  │                                                           ║",
    "║                  │                                                           ║",
    "╚══════════════════╧═══════════════════════════════════════════════════════════╝",
};

// The fixed parts of each topic: list row, highlight label, heading, the rows
// its body spans and its first body line.
struct ExpectedTopic {
  int listRow;
  const char* label;
  const char* heading;
  int firstRow;
  int lastRow;
  const char* firstLine;
};
// Topic t is at index t - 1. Each label is padded to 16 characters, the width of the highlight
// from column 3 to 18, and list rows 5 and 10 are skipped because the frame has dividers there.
const ExpectedTopic kTopics[kHelpTopicCount] = {
    {3, " Encryption     ", "Encryption:", 5, 11,
     "Encryption is the method of manipulating something until"},
    {4, " Public Keys    ", "Public Keys", 5, 16, "VSX is a form of encryption technology"},
    {6, " File menu      ", "File menu:", 5, 13,
     "New Public key:  This command should be selected when"},
    {7, " Key menu       ", "Key menu", 5, 13,
     "Add a record...:  This command will allow you to store"},
    {8, " Encrypt/Decrypt", "Encrypt/Decrypt menu:", 5, 16,
     "Encrypt a file to...:  This will bring up the dialog"},
    {9, " Help menu      ", "Help menu:", 9, 13,
     "Help contents:  This command will lead you to the online"},
    {11, " Sample use     ", "Sample use of VSX 128:", 5, 21,
     "Let us say you have a file that contains very important"},
    {12, " Security info  ", "Security technical information:", 5, 18,
     "VSX 128 utilizes a 128-bit keycode "},
};

// The topic (1-8) whose heading stands at 22,3; 0 for none.
int ShownTopic(const Screen& screen) {
  for (int t = 1; t <= kHelpTopicCount; ++t) {
    const std::string heading = kTopics[t - 1].heading;
    // The heading is compared with blanks up to column 79, so the remains of a longer heading
    // count as no match instead of being overlooked.
    if (CellText(screen, 22, 3, 58) == heading + std::string(58 - heading.size(), ' ')) return t;
  }
  return 0;
}

// Rows of the left column that carry the highlight colour anywhere.
std::set<int> HighlightedRows(const Screen& screen) {
  // Columns 2 to 19 lie between the left border and the divider at column 20. A stray highlight in
  // the margins beside a label is therefore found too.
  std::set<int> rows;
  for (int row = 2; row <= 24; ++row)
    for (int column = 2; column <= 19; ++column)
      if (screen.At(column, row).attr == kHighlightAttr) rows.insert(row);
  return rows;
}

struct BodyLine {
  int row;
  std::string text;
};

// The topics' bodies from tests/fixtures/help_topics.txt, topic 1 first.
const std::vector<std::vector<BodyLine>>& ExpectedBodies() {
  // The fixture is read once, on first use, and shared by later calls. A fault in it is therefore
  // reported in whichever test asks for the bodies first.
  static const std::vector<std::vector<BodyLine>> bodies = [] {
    std::vector<std::vector<BodyLine>> read(kHelpTopicCount);
    std::ifstream in(testing::FixturePath("help_topics.txt"));
    EXPECT_TRUE(in.is_open()) << "missing fixture help_topics.txt";
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream fields(line);
      int topic = 0;
      int row = 0;
      // A line holds the topic, the screen row and the text between bars: "1 5 |Some text|" puts
      // "Some text" on row 5 of topic 1. The closing bar keeps trailing blanks visible, and
      // searching for it from the right lets the text contain bars.
      fields >> topic >> row;
      const std::size_t open = line.find('|');
      const std::size_t close = line.rfind('|');
      EXPECT_TRUE(topic >= 1 && topic <= kHelpTopicCount && open < close) << line;
      // EXPECT_TRUE reports a bad line but carries on, so the line has to be skipped here or the
      // index below could be out of range. With no bar both positions are npos, with a single bar
      // they are equal, and either way the line is refused.
      if (topic < 1 || topic > kHelpTopicCount || open >= close) continue;
      read[static_cast<std::size_t>(topic - 1)].push_back(
          {row, line.substr(open + 1, close - open - 1)});
    }
    return read;
  }();
  return bodies;
}

// What a pass on `topic` must show: the title row, the frame, the label in
// the highlight and the topic's text in the pane, and nothing else.
Screen ExpectedPass(int topic) {
  Screen s;
  // Writes one byte per cell, so the text must already be CP437. Later calls overwrite earlier
  // ones, which is why the frame goes down before the label, heading and body.
  auto put = [&s](int column, int row, std::string_view cp437, std::uint8_t attr) {
    for (std::size_t i = 0; i < cp437.size(); ++i)
      s.At(column + static_cast<int>(i), row) = Cell{static_cast<std::uint8_t>(cp437[i]), attr};
  };
  std::string title = "VSX 128:  Online Help";
  title.resize(80, ' ');
  put(1, 1, title, kTitleAttr);
  // The frame literals are UTF-8, where a box character takes several bytes; without the
  // conversion the cells would no longer line up with the columns. Index 0 is screen row 2.
  for (int row = 2; row <= 24; ++row) put(1, row, Utf8ToCp437(kFrameRows[row - 2]), kFrameAttr);
  const ExpectedTopic& t = kTopics[topic - 1];
  put(3, t.listRow, t.label, kHighlightAttr);
  put(22, 3, t.heading, kPaneTextAttr);
  for (const BodyLine& line : ExpectedBodies()[static_cast<std::size_t>(topic - 1)])
    put(22, line.row, line.text, kPaneTextAttr);
  return s;
}

// Compares characters and colours separately, so a failure tells which of them differs. Row 25 is
// outside the expected picture and only has to be blank on black; its foreground is left open
// because a blank does not show it.
void ExpectPassShows(const Screen& pass, int topic, const std::string& where) {
  const Screen expected = ExpectedPass(topic);
  for (int row = 1; row <= 24; ++row) {
    EXPECT_EQ(RowText(pass, row), RowText(expected, row)) << where << ", row " << row;
    EXPECT_EQ(RowAttributes(pass, row), RowAttributes(expected, row)) << where << ", row " << row;
  }
  for (int column = 1; column <= 80; ++column) {
    const Cell& cell = pass.At(column, 25);
    EXPECT_TRUE(cell.ch == ' ' && Background(cell.attr) == 0) << where << ", row 25 stays black";
  }
}

class HelpTest : public ProgramTest {
 protected:
  // Runs the viewer over the keys queued so far, then Esc, and returns the
  // screen of every pass: each key code is read by a pass of its own.
  std::vector<Screen> RunViewer() {
    // Counted before Esc is queued, hence the 1 for it. An extended key is two codes, 0 and then
    // the scan code, and so accounts for two passes.
    const std::size_t codes = script.PendingKeys() + 1;
    script.PushKey(kKeyEsc);
    // Drops frames recorded by earlier output or an earlier run, which would otherwise be counted
    // as passes of this one.
    script.ClearRecords();
    EXPECT_EQ(Run(HelpContentsCommand), std::nullopt);
    std::vector<Screen> passes;
    // A pass draws before it reads its code, so passes[i] shows the state after i codes. The first
    // is the opening screen and the last is what Esc was pressed on.
    for (const auto& frame : script.Frames()) passes.push_back(frame.screen);
    EXPECT_EQ(passes.size(), codes) << "one pass for each key code";
    return passes;
  }
};

TEST_F(HelpTest, OpensOnEncryptionInTheFrame) {
  // Whatever was on the bottom row before, it is black under the viewer.
  SetBackground(4);
  PlaceCursor(1, 25);
  Write("left over");
  const std::vector<Screen> passes = RunViewer();
  ASSERT_EQ(passes.size(), 1u);
  EXPECT_EQ(ShownTopic(passes[0]), 1);
  EXPECT_EQ(CellText(passes[0], 3, 3, 16), " Encryption     ");
  ExpectPassShows(passes[0], 1, "opening");
}

// With the cursor on the focus, every pass shows the cursor at the start of
// the highlighted topic's label, round all eight.
TEST_F(HelpTest, InTheFocusModeTheCursorStandsOnTheHighlightedTopic) {
  struct FocusMode {
    FocusMode() { SetCursorOnFocus(true); }
    ~FocusMode() { SetCursorOnFocus(false); }
  } mode;
  for (int i = 0; i < 8; ++i) script.PushExtended(kScanDown);
  std::set<int> rows;
  for (const Screen& pass : RunViewer()) {
    EXPECT_EQ(pass.cursorColumn, 3);
    EXPECT_EQ(HighlightedRows(pass), std::set<int>{pass.cursorRow});
    rows.insert(pass.cursorRow);
  }
  EXPECT_EQ(rows.size(), 8u) << "every topic";
}

TEST_F(HelpTest, OpensOnTopicOneWhicheverTopicWasShownLast) {
  script.PushExtended(kScanDown);
  script.PushExtended(kScanDown);
  // The two Downs are four codes and lead from topic 1 to 3. The second run below gets no keys but
  // Esc, so its single pass shows where the viewer opens.
  EXPECT_EQ(ShownTopic(RunViewer().back()), 3);
  const std::vector<Screen> again = RunViewer();
  EXPECT_EQ(ShownTopic(again[0]), 1);
  EXPECT_EQ(HighlightedRows(again[0]), std::set<int>{3});
}

TEST_F(HelpTest, UpAndDownStepThroughARing) {
  struct Case {
    const char* intent;
    std::vector<int> codes;
    int topic;  // shown after the last code
  };
  // Seven steps down from topic 1 end on 8, and the eighth has to wrap. The 0 in front of each
  // scan code is queued as a code of its own.
  std::vector<int> sevenDowns;
  for (int i = 0; i < 7; ++i) sevenDowns.insert(sevenDowns.end(), {0, kScanDown});
  std::vector<int> eightDowns = sevenDowns;
  eightDowns.insert(eightDowns.end(), {0, kScanDown});
  // On the PC keyboard Up and Down have scan codes 72 and 80, the character codes of 'H' and 'P'.
  // As the viewer reads the leading 0 in a separate pass, the letter and the arrow reach it as the
  // same number.
  const Case cases[] = {
      {"Up on topic 1 wraps to topic 8", {0, kScanUp}, 8},
      {"Down on topic 8 wraps to topic 1", eightDowns, 1},
      {"seven Downs reach the last topic", sevenDowns, 8},
      {"Up after wrapping comes back to 1", {0, kScanUp, 0, kScanDown}, 1},
      {"two Ups from 1 reach 7", {0, kScanUp, 0, kScanUp}, 7},
      {"capital H acts as Up", {'H'}, 8},
      {"capital P acts as Down", {'P', 'P'}, 3},
      {"eight Ps come round to 1", {'P', 'P', 'P', 'P', 'P', 'P', 'P', 'P'}, 1},
  };
  // The cases can share one console because every run opens on topic 1 again.
  for (const Case& c : cases) {
    for (const int code : c.codes) script.PushKey(code);
    const std::vector<Screen> passes = RunViewer();
    ASSERT_FALSE(passes.empty()) << c.intent;
    EXPECT_EQ(ShownTopic(passes.back()), c.topic) << c.intent;
    EXPECT_EQ(HighlightedRows(passes.back()), std::set<int>{kTopics[c.topic - 1].listRow})
        << c.intent;
  }
}

TEST_F(HelpTest, EveryPassRedrawsTheWholeScreenForItsTopic) {
  // Round the ring downwards and back up: every topic follows both of its
  // neighbours, so each long pane is followed by a shorter one.
  for (int i = 0; i < kHelpTopicCount; ++i) script.PushKey('P');
  for (int i = 0; i < kHelpTopicCount; ++i) script.PushExtended(kScanUp);
  const std::vector<Screen> passes = RunViewer();
  // One opening pass, eight for the single-code 'P' keys and sixteen for eight Ups of two codes
  // each: 25 in all.
  ASSERT_EQ(passes.size(), 1u + 8 + 16);
  std::vector<int> topics = {1, 2, 3, 4, 5, 6, 7, 8, 1};
  // Each Up first redraws the old topic for its 0 and then shows the new one. For t = 8 the old
  // topic would be 9, which the wrap turns into 1, giving the pair 1, 8; the next pair is 8, 7.
  for (int t : {8, 7, 6, 5, 4, 3, 2, 1}) topics.insert(topics.end(), {t + 1 > 8 ? 1 : t + 1, t});
  ASSERT_EQ(topics.size(), passes.size());
  for (std::size_t i = 0; i < passes.size(); ++i)
    ExpectPassShows(passes[i], topics[i], "pass " + std::to_string(i));
}

TEST_F(HelpTest, NoSampleUseTextStaysInAShorterPane) {
  // Sample use fills rows 5 to 21; Help menu uses 9 to 13, Security info 5 to 18.
  for (int i = 0; i < 6; ++i) script.PushKey('P');
  script.PushKeys({'H', 'P', 'P'});
  const std::vector<Screen> passes = RunViewer();
  ASSERT_EQ(passes.size(), 10u);
  const std::string blank(59, ' ');  // the pane, columns 21 to 79
  const Screen& helpMenu = passes[7];
  const Screen& securityInfo = passes[9];
  ASSERT_EQ(ShownTopic(passes[6]), 7);
  ASSERT_EQ(ShownTopic(helpMenu), 6);
  ASSERT_EQ(ShownTopic(securityInfo), 8);
  for (int row = 4; row <= 23; ++row) {
    if (row == 9 || row == 10 || row == 12 || row == 13) continue;
    EXPECT_EQ(CellText(helpMenu, 21, row, 59), blank) << "Help menu, row " << row;
  }
  for (int row = 19; row <= 23; ++row)
    EXPECT_EQ(CellText(securityInfo, 21, row, 59), blank) << "Security info, row " << row;
  EXPECT_EQ(CellText(securityInfo, 22, 18, 58),
            "Keep secrets in a modern, reviewed encryption tool." + std::string(7, ' '))
      << "the rest of a shorter line is wiped too";
}

// A topic's body as one text: its lines joined, each run of blanks one.
std::string BodyText(int topic) {
  std::string text;
  for (const HelpLine& line : HelpTopics[static_cast<std::size_t>(topic - 1)].body) {
    for (const char c : std::string(line.text) + " ") {
      if (c != ' ' || (!text.empty() && text.back() != ' ')) text.push_back(c);
    }
  }
  return text;
}

// What the format cannot do, where the help tells of keys and security: the
// key in the file is enough to restore it, nothing proves its content or
// sender, a cut file restores short, and its first three bytes, the "CRC
// Checksum", stand in it unchanged; no sentence says the private key
// decrypts, nor gives years of work to break it.
TEST_F(HelpTest, TheHelpSaysWhatTheFormatCannotDo) {
  struct Said {
    int topic;
    const char* words;
    bool present;
  };
  const Said said[] = {
      {8,
       "So anyone who has a .VSX file can restore it: the public key it is encrypted to "
       "travels in the file.",
       true},
      {8,
       "Nothing in the file proves its content or its sender: a changed or cut file can "
       "restore changed or short.",
       true},
      {8,
       "Its first three bytes are in it unchanged; the CRC Checksum shown when encrypting "
       "is their codes.",
       true},
      {8, "the program works the private key out from the public key.", true},
      {8, "years", false},
      {2, "the public key that the file carries is enough to restore it", true},
      {2, "decrypted with the matching private key", false},
      {2, "not given out", false},
      {7, "sees scrambled data but for its first three bytes, and anyone could restore it", true},
      {7, "only the associate can", false},
  };
  for (const Said& s : said) {
    EXPECT_EQ(BodyText(s.topic).find(s.words) != std::string::npos, s.present)
        << "topic " << s.topic << ": " << s.words;
  }
  script.PushKey('H');
  EXPECT_THROW(Run(HelpContentsCommand), ScriptExhausted);
  ASSERT_EQ(ShownTopic(CurrentScreen()), 8);
  ExpectScreenMatchesFixture("help_security");
}

TEST_F(HelpTest, RowsThatAreNoTopicNeverTakeTheHighlight) {
  // Eight steps visit topics 2 to 8 and then 1 again, so every topic has its turn at the
  // highlight.
  for (int i = 0; i < kHelpTopicCount; ++i) script.PushKey('P');
  std::set<int> everHighlighted;
  for (const Screen& pass : RunViewer()) {
    const std::set<int> rows = HighlightedRows(pass);
    // Has to be an ASSERT: with an empty set, the dereference of begin() below would be undefined.
    ASSERT_EQ(rows.size(), 1u);
    everHighlighted.insert(*rows.begin());
    for (int column = 2; column <= 19; ++column) {
      const int row = *rows.begin();
      const bool inHighlight = column >= 3 && column <= 18;
      EXPECT_EQ(pass.At(column, row).attr, inHighlight ? kHighlightAttr : kFrameAttr)
          << "column " << column << " of row " << row;
    }
  }
  // Missing are the dividers on rows 5 and 10 and the exit hint on rows 13 and 14.
  EXPECT_EQ(everHighlighted, (std::set<int>{3, 4, 6, 7, 8, 9, 11, 12}));
}

TEST_F(HelpTest, OtherKeysChangeNothingAndOnlyRedraw) {
  script.PushKey('P');  // start away from topic 1
  // 'K' and 'M' carry the codes of Left and Right's scan codes; 59 is F1.
  const std::vector<int> inert = {kKeyEnter, 'a', 'h',       'p', 'x',        ' ', '0', 'K',
                                  'M',       0,   kScanLeft, 0,   kScanRight, 0,   59};
  for (const int code : inert) script.PushKey(code);
  const std::vector<Screen> passes = RunViewer();
  // The two extra passes belong to the opening screen and to the first 'P'. Comparison starts at
  // index 1, the first pass on topic 2, because passes[0] still shows topic 1.
  ASSERT_EQ(passes.size(), inert.size() + 2);
  for (std::size_t i = 1; i < passes.size(); ++i) {
    EXPECT_EQ(ShownTopic(passes[i]), 2) << "after code " << i;
    // Text and colours are both held against the first pass on topic 2, so a key that only altered
    // a colour would be caught as well.
    EXPECT_EQ(ScreenText(passes[i]), ScreenText(passes[1])) << "after code " << i;
    for (int row = 1; row <= 25; ++row)
      EXPECT_EQ(RowAttributes(passes[i], row), RowAttributes(passes[1], row)) << i << ", " << row;
  }
}

TEST_F(HelpTest, EscReturnsToTheMainScreenWithTheStateUntouched) {
  WriteFile(workDir + "/letter.txt", "Dear Ada");
  OpenWorking("letter.txt");
  script.PushKeys({'P', 'P'});
  RunViewer();
  EXPECT_EQ(WorkingFile.file.dos, "letter.txt");
  EXPECT_EQ(WorkingFile.openFlag, OpenFlag::kYes);
  EXPECT_EQ(WorkingFile.statisticsShown, 1);
  EXPECT_TRUE(CommandWord.empty());
  EXPECT_EQ(script.PendingKeys(), 0u);
  EXPECT_EQ(CurrentAttr(), 0x1E) << "the main screen's colours stay in force";

  const Screen afterHelp = CurrentScreen();
  ResetConsole();
  DrawMainScreen();
  EXPECT_EQ(ScreenText(afterHelp), ScreenText(CurrentScreen()));
  EXPECT_NE(ScreenText(afterHelp).find("letter.txt"), std::string::npos);
}

TEST_F(HelpTest, HelpMenuContentsRunsTheViewer) {
  // Alt+H opens the Help menu and Enter takes the entry it starts on. The Down that follows is
  // already read by the viewer and moves it to topic 2.
  script.PushExtended(kScanAltH);
  script.PushKey(kKeyEnter);
  script.PushExtended(kScanDown);
  script.PushKey(kKeyEsc);  // leaves the viewer
  script.PushKey(kKeyEsc);  // ends the program
  EXPECT_EQ(Run(CommandLoop), 1);
  EXPECT_TRUE(script.FrameShowed("VSX 128:  Online Help", 1));
  // Row 3 is the heading's row. The list shows the same words on row 4 whatever the topic, so the
  // text alone would not prove that Down had worked.
  EXPECT_TRUE(script.FrameShowed("Public Keys", 3));
  EXPECT_TRUE(script.FrameShowed("VSX : Personal Information"));
  EXPECT_EQ(script.PendingKeys(), 0u);
}

// Checks the topic table itself and not the drawn screen, so a text that breaks the layout is
// reported by its own line.
TEST_F(HelpTest, TopicTextsKeepToTheirRowsAndWidth) {
  for (int t = 1; t <= kHelpTopicCount; ++t) {
    const HelpTopic& topic = HelpTopics[static_cast<std::size_t>(t - 1)];
    const ExpectedTopic& want = kTopics[t - 1];
    SCOPED_TRACE(want.heading);
    EXPECT_EQ(topic.listRow, want.listRow);
    EXPECT_EQ(topic.label, want.label);
    EXPECT_EQ(topic.heading, want.heading);
    ASSERT_FALSE(topic.body.empty());
    EXPECT_EQ(topic.body.front().row, want.firstRow);
    EXPECT_EQ(topic.body.front().text, want.firstLine);
    EXPECT_EQ(topic.body.back().row, want.lastRow);

    // Lives outside the loop because an item's first line sets it and the lines after it are
    // measured against it.
    std::size_t indent = 0;  // of the current item's continuation lines
    for (std::size_t i = 0; i < topic.body.size(); ++i) {
      const HelpLine& line = topic.body[i];
      SCOPED_TRACE(std::string(line.text));
      EXPECT_GE(line.row, want.firstRow);
      EXPECT_LE(line.row, want.lastRow);
      // Text starts at column 22, so 56 characters end at column 77 and leave two blank columns
      // before the border at 80.
      EXPECT_LE(line.text.size(), 56u);
      // In this range ASCII and CP437 agree, so the texts can go to the screen without conversion.
      for (const char c : line.text) EXPECT_TRUE(c >= 32 && c <= 126) << "printable ASCII";
      ASSERT_FALSE(line.text.empty()) << "empty rows are gaps, not lines";
      // A step of two rows starts an item and a step of one continues it: after row 7, row 9 is a
      // new item and row 8 a continuation. Another distance fails the check below.
      const bool startsItem = i == 0 || line.row == topic.body[i - 1].row + 2;
      if (i > 0) {
        EXPECT_TRUE(line.row == topic.body[i - 1].row + 1 || startsItem)
            << "items are separated by one empty row";
      }
      if (startsItem) {
        EXPECT_NE(line.text[0], ' ') << "an item starts at the pane's text column";
        // The indent is where the text after the item's name begins. In "Exit:  This command" the
        // colon is at 4, so continuation lines would need 7 blanks; an item without such a name
        // continues at column 0.
        const std::size_t colon = line.text.find(":  ");
        indent = colon == std::string_view::npos ? 0 : colon + 3;
      } else {
        // A line of nothing but blanks gives npos here and fails as well.
        EXPECT_EQ(line.text.find_first_not_of(' '), indent) << "lines up under the item's text";
      }
    }
  }
  // Topics 3 to 6 describe menu entries, one item each.
  EXPECT_EQ(HelpTopics[2].body.back().text, "Exit:  This command will exit you from VSX 128.");
}

}  // namespace
}  // namespace vsx
