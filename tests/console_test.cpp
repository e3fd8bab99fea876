// The console model: writing, wrapping, scrolling, colours, number
// formatting and line input, seen on the cells.
#include "console/console.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "console/scripted_backend.h"
#include "cp437/cp437.h"

namespace vsx {
namespace {

// Gives each test its own scripted back end and a freshly reset console, since the console itself
// is global state shared by all of them.
class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallConsoleBackend(&script);
    ResetConsole();
  }
  void TearDown() override {
    // The mode outlives a test, so it is switched off here even when an assertion has ended the
    // test early.
    SetCursorOnFocus(false);
    // The console holds only a pointer to script, which is destroyed with the fixture, so it has
    // to be taken off first.
    InstallConsoleBackend(nullptr);
  }

  // Rows and columns count from 1 but the string from 0, so column 10 is at index 9. The text is
  // UTF-8, so a character above 127 takes more than one index.
  static std::string Row(int row) { return RowText(CurrentScreen(), row); }
  static int CursorColumn() { return CurrentScreen().cursorColumn; }
  static int CursorRow() { return CurrentScreen().cursorRow; }

  ScriptedBackend script;
};

// The cursor moves on as soon as column 80 is filled, without waiting for another character.
TEST_F(ConsoleTest, EightyCharactersFillARowAndLeaveTheCursorOnTheNext) {
  PlaceCursor(1, 3);
  Write(std::string(80, 'x'));
  EXPECT_EQ(Row(3), std::string(80, 'x'));
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 4);
}

// 'a' and 'b' fill columns 79 and 80, 'c' and 'd' go to columns 1 and 2 of row 6, and the cursor
// ends on column 3.
TEST_F(ConsoleTest, TextWrapsFromColumnEightyToTheNextRow) {
  PlaceCursor(79, 5);
  Write("abcd");
  EXPECT_EQ(Row(5).substr(78), "ab");
  EXPECT_EQ(Row(6).substr(0, 3), "cd ");
  EXPECT_EQ(CursorColumn(), 3);
  EXPECT_EQ(CursorRow(), 6);
}

// Filling column 80 of row 25 pushes the cursor off the screen, so everything moves up at once:
// "second" goes from row 2 to row 1, and the '!' itself ends up on row 24.
TEST_F(ConsoleTest, WritingPastTheLastCellScrollsUpOneRow) {
  PlaceCursor(1, 1);
  Write("top");
  PlaceCursor(1, 2);
  Write("second");
  PlaceCursor(80, 25);
  SetBackground(1);
  Write("!");
  EXPECT_EQ(Row(1).substr(0, 6), "second");
  EXPECT_EQ(Row(24)[79], '!');
  EXPECT_EQ(Row(25), std::string(80, ' '));
  EXPECT_EQ(Background(CurrentScreen().At(1, 25).attr), 1);  // the new row takes the background
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 25);
}

TEST_F(ConsoleTest, EndLineOnTheLastRowScrolls) {
  PlaceCursor(5, 25);
  Write("bottom");
  EndLine();
  EXPECT_EQ(Row(24).substr(4, 6), "bottom");
  EXPECT_EQ(CursorRow(), 25);
  EXPECT_EQ(CursorColumn(), 1);
}

// The attribute holds the text colour in its low four bits, the background in the next three and
// blinking in the top one. Text 20 is 16 + 4, so it gives colour 4 with the blink bit: 0x84.
TEST_F(ConsoleTest, ColourNumbers) {
  struct Case {
    int text;
    int background;
    std::uint8_t attr;
  };
  const Case cases[] = {
      {14, 1, 0x1E},                  // yellow on blue
      {15, 4, 0x4F},                  // white on red
      {143, 1, 0x9F},                 // 128 + 15: blinking white
      {138, 1, 0x9A},                 // 128 + 10: blinking light green
      {0, 15, 0x70},                  // a background takes only the low three bits
      {7, 0, 0x07},   {20, 0, 0x84},  // above 15: the low four bits, blinking
  };
  for (const Case& c : cases) {
    SetTextColour(c.text);
    SetBackground(c.background);
    EXPECT_EQ(CurrentAttr(), c.attr) << c.text << " on " << c.background;
  }
}

TEST_F(ConsoleTest, ClearScreenUsesTheBackgroundAndHomesTheCursor) {
  SetBackground(1);
  PlaceCursor(40, 12);
  ClearScreen();
  // The far corner is checked because it shows that the colour reached the whole screen.
  EXPECT_EQ(Background(CurrentScreen().At(80, 25).attr), 1);
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 1);
}

TEST_F(ConsoleTest, NumbersAreFormattedAsTheProgramShowsThem) {
  struct Case {
    double value;
    int width;
    int decimals;
    const char* shown;
  };
  // The width only pads on the left. 12.5 with no decimals must give 13: halves round away from
  // zero, where rounding to even would give 12.
  const Case cases[] = {
      {0.0, 5, 2, " 0.00"},    {100.0 / 3, 5, 2, "33.33"}, {200.0 / 3, 5, 2, "66.67"},
      {100.0, 5, 2, "100.00"},  // wider than the field: nothing is cut
      {99.5, 3, 0, "100"},     {0.4, 3, 0, "  0"},         {12.5, 3, 0, " 13"},
  };
  for (const Case& c : cases) {
    ResetConsole();
    WriteReal(c.value, c.width, c.decimals);
    EXPECT_EQ(Row(1).substr(0, std::string(c.shown).size()), c.shown) << c.value;
  }
  ResetConsole();
  // Two calls in a row show that nothing is put between or around the numbers.
  WriteInt(-42);
  WriteInt(979899);
  EXPECT_EQ(Row(1).substr(0, 9), "-42979899");
}

TEST_F(ConsoleTest, ReadLineEditing) {
  struct Case {
    const char* intent;
    std::vector<int> keys;  // Enter is added
    std::size_t maxLength;
    // Kept apart from the echo because the two can differ: with a maximum of 2, typing "abcd"
    // shows all four letters but stores "ab".
    std::string result;
    std::string echo;  // row 1 after the line
  };
  // An extended key arrives as 0 and then a second code. If only the 0 were dropped, 75 and 83
  // would enter the line as 'K' and 'S'.
  const Case cases[] = {
      {"plain text", {'a', 'b', 'c'}, 255, "abc", "abc"},
      {"backspace removes the last", {'a', 'b', 8, 'c'}, 255, "ac", "ac"},
      {"backspace on nothing", {8, 8, 'x'}, 255, "x", "x"},
      {"esc removes all", {'a', 'b', 27, 'z'}, 255, "z", "z"},
      {"control keys are ignored", {'a', 9, 1, 'b'}, 255, "ab", "ab"},
      {"both codes of an extended key are ignored", {'a', 0, 75, 'b', 0, 83}, 255, "ab", "ab"},
      {"the destination keeps its maximum", {'a', 'b', 'c', 'd'}, 2, "ab", "abcd"},
      {"an empty line", {}, 255, "", ""},
      {"cp437 bytes above 127 are characters", {0x82, 'x'}, 255, "\x82x", "éx"},
  };
  for (const Case& c : cases) {
    ResetConsole();
    for (const int key : c.keys) script.PushKey(key);
    script.PushKey(kKeyEnter);
    // Old content shows that the line replaces the string instead of adding to it, and that an
    // empty line clears it.
    std::string dest = "old";
    ReadLine(dest, c.maxLength);
    EXPECT_EQ(dest, c.result) << c.intent;
    EXPECT_EQ(Row(1).substr(0, c.echo.size()), c.echo) << c.intent;
    // Characters removed by backspace or Esc must be gone from the screen too, not just from the
    // line.
    EXPECT_EQ(Row(1).substr(c.echo.size(), 3), "   ") << c.intent;
    EXPECT_EQ(CursorRow(), 2) << c.intent;
    EXPECT_EQ(CursorColumn(), 1) << c.intent;
  }
}

TEST_F(ConsoleTest, ReadLineTakesAtMost126Characters) {
  // The last four characters are dropped although the destination could hold 255, and the Enter
  // after them still ends the line.
  script.PushText(std::string(130, 'k'));
  script.PushKey(kKeyEnter);
  std::string dest;
  ReadLine(dest, 255);
  EXPECT_EQ(dest, std::string(126, 'k'));
}

TEST_F(ConsoleTest, ReadLineEchoesInTheCurrentColours) {
  SetTextColour(15);
  SetBackground(4);
  PlaceCursor(30, 11);
  script.PushLine("ab");
  std::string dest;
  ReadLine(dest, 255);
  EXPECT_EQ(CurrentScreen().At(30, 11).attr, 0x4F);
  EXPECT_EQ(CurrentScreen().At(31, 11).ch, 'b');
  EXPECT_EQ(CursorRow(), 12);
}

// A line longer than its field shows its end there, never past the field;
// the line itself is kept whole.
TEST_F(ConsoleTest, ReadLineKeepsItsEchoWithinItsField) {
  struct Case {
    const char* intent;
    std::vector<int> keys;
    std::string field;  // columns 10 to 15: the 5 cells and the border
    // Column 10 plus the characters shown, so a full field leaves the cursor on the border at
    // column 15.
    int cursorColumn;
    std::string line;
  };
  const Case cases[] = {
      {"a line that fits echoes as ever", {'a', 'b', 'c'}, "abc  #", 13, "abc"},
      {"a line as long as the field", {'a', 'b', 'c', 'd', 'e'}, "abcde#", 15, "abcde"},
      {"a longer line shows its end", {'a', 'b', 'c', 'd', 'e', 'f', 'g'}, "cdefg#", 15, "abcdefg"},
      {"backspace brings its start back",
       {'a', 'b', 'c', 'd', 'e', 'f', 'g', 8, 8},
       "abcde#",
       15,
       "abcde"},
      {"backspace into the field", {'a', 'b', 'c', 'd', 'e', 'f', 8, 8, 8}, "abc  #", 13, "abc"},
      {"esc empties the field", {'a', 'b', 'c', 'd', 'e', 'f', 'g', 27}, "     #", 10, ""},
  };
  for (const Case& c : cases) {
    // Each case runs twice. Without Enter the script runs dry in the middle of the line, which
    // leaves the field on the screen as it looks while typing; with Enter the returned line is
    // checked instead.
    for (const bool enter : {false, true}) {
      ResetConsole();
      // The field covers columns 10 to 14, so an echo one cell too long would overwrite this mark.
      WriteAt(15, 3, "#");
      PlaceCursor(10, 3);
      for (const int key : c.keys) script.PushKey(key);
      if (enter) script.PushKey(kKeyEnter);
      std::string dest;
      if (enter) {
        ReadLine(dest, kReadLineLimit, nullptr, 5);
        EXPECT_EQ(dest, c.line) << c.intent;
        continue;
      }
      EXPECT_THROW(ReadLine(dest, kReadLineLimit, nullptr, 5), ScriptExhausted) << c.intent;
      EXPECT_EQ(Row(3).substr(9, 6), c.field) << c.intent;
      EXPECT_EQ(CursorColumn(), c.cursorColumn) << c.intent;
      // Columns 16 to 80, the rest of the row beyond the border.
      EXPECT_EQ(Row(3).substr(15), std::string(65, ' ')) << c.intent;
    }
  }
}

// What a screen declares as its focus moves only the cursor the back end is
// shown, and only in the cursor-on-focus mode; the model is the same in
// both modes, waits at 1,1 included.
TEST_F(ConsoleTest, TheFocusIsShownOnlyInItsModeAndHoldsUntilAKeyIsTaken) {
  struct Case {
    const char* intent;
    // A plain function pointer, so the steps can capture nothing and get the back end as their
    // argument.
    void (*steps)(ScriptedBackend&);
    Focus inMode;
    Focus without;
  };
  const Case cases[] = {
      {"a wait shows the focus, or rests at 1,1",
       [](ScriptedBackend&) {
         // No key is queued, so the wait throws after showing its frame.
         PlaceCursor(30, 11);
         DeclareFocus(5, 7);
         WaitForKey();
       },
       {5, 7},
       {1, 1}},
      {"a message's delay shows the focus, or where the drawing ended",
       [](ScriptedBackend&) {
         // Five letters from column 25 leave the drawing cursor at column 30, which is what shows
         // outside the mode.
         WriteAt(25, 13, "FOUND");
         DeclareFocus(25, 13);
         Delay(1000);
       },
       {25, 13},
       {30, 13}},
      {"the latest focus counts",
       [](ScriptedBackend&) {
         DeclareFocus(5, 7);
         DeclareFocus(6, 8);
         WaitForKey();
       },
       {6, 8},
       {1, 1}},
      {"a key taken forgets the focus",
       [](ScriptedBackend& keys) {
         DeclareFocus(5, 7);
         keys.PushKey('x');
         ReadKey();
         WaitForKey();
       },
       {1, 1},
       {1, 1}},
      {"a cleared screen has none",
       [](ScriptedBackend&) {
         DeclareFocus(5, 7);
         ClearScreen();
         // Placed after the clearing, so both modes show 9,9; a focus that had survived would show
         // 5,7 instead.
         PlaceCursor(9, 9);
         Delay(1);
       },
       {9, 9},
       {9, 9}},
      {"a line read shows the typing",
       [](ScriptedBackend& keys) {
         DeclareFocus(5, 7);
         PlaceCursor(30, 11);
         // Typing starts at column 30, so two characters bring the cursor to 32, even though a
         // focus was declared elsewhere.
         keys.PushKeys({'a', 'b'});
         std::string line;
         ReadLine(line);
       },
       {32, 11},
       {32, 11}},
      {"a notice over a screen gives its focus back",
       [](ScriptedBackend&) {
         PlaceCursor(30, 11);
         DeclareFocus(5, 7);
         // Saved before the notice declares its own focus, since the latest declaration replaces
         // the one before it.
         const std::optional<Focus> under = DeclaredFocus();
         DeclareFocus(1, 25);
         Present();
         RestoreFocus(under);
         Delay(1);
       },
       {5, 7},
       {30, 11}},
  };
  for (const Case& c : cases) {
    Screen models[2];
    for (const bool mode : {true, false}) {
      ResetConsole();
      // Frames from the previous run must go, because the last frame recorded is the one examined.
      script.ClearRecords();
      SetCursorOnFocus(mode);
      try {
        c.steps(script);
      } catch (const ScriptExhausted&) {
        // the wait the case ends in
      }
      ASSERT_FALSE(script.Frames().empty()) << c.intent;
      // What the back end was shown, as opposed to CurrentScreen, the console's own model, which
      // must not depend on the mode.
      const Screen& shown = script.Frames().back().screen;
      const Focus want = mode ? c.inMode : c.without;
      EXPECT_EQ(shown.cursorColumn, want.column) << c.intent << (mode ? ", in the mode" : "");
      EXPECT_EQ(shown.cursorRow, want.row) << c.intent << (mode ? ", in the mode" : "");
      models[mode ? 1 : 0] = CurrentScreen();
    }
    // Index 1 is the run in the mode and index 0 the run without it.
    EXPECT_EQ(models[0].cells, models[1].cells) << c.intent;
    EXPECT_EQ(models[0].cursorColumn, models[1].cursorColumn) << c.intent;
    EXPECT_EQ(models[0].cursorRow, models[1].cursorRow) << c.intent;
  }
  SetCursorOnFocus(false);
}

TEST_F(ConsoleTest, WaitingRestsTheCursorAtTopLeftOnlyWhileNoKeyIsWaiting) {
  PlaceCursor(30, 11);
  script.PushKey('q');
  WaitForKey();  // a key is already there
  EXPECT_EQ(CursorColumn(), 30);
  EXPECT_EQ(ReadKey(), 'q');
  // With the key taken the script is empty. The cursor is moved before the wait fails, which is
  // why its place can still be checked afterwards.
  EXPECT_THROW(WaitForKey(), ScriptExhausted);
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 1);
}

TEST_F(ConsoleTest, DelaysAndTonesAreRecordedOnTheVirtualClock) {
  ToneOn(700);
  Delay(200);
  ToneOff();
  // Turning the tone off is recorded as a tone of 0 hertz, so the length of a sound is the gap
  // between two entries.
  ASSERT_EQ(script.Tones().size(), 2u);
  EXPECT_EQ(script.Tones()[0].hertz, 700);
  EXPECT_EQ(script.Tones()[1].at - script.Tones()[0].at, 200);
  EXPECT_EQ(script.Tones()[1].hertz, 0);
}

TEST_F(ConsoleTest, FramesOfLongWorkAreThrottled) {
  Present();
  // A frame has just gone out and the virtual clock has not moved, so the next one is not due
  // until the delay.
  EXPECT_FALSE(PresentIfDue());
  Delay(40);
  EXPECT_TRUE(FrameDue());
  // With no interval every call is due, even two at the same moment.
  script.SetFrameInterval(0);
  EXPECT_TRUE(PresentIfDue());
  EXPECT_TRUE(PresentIfDue());
}

TEST_F(ConsoleTest, StopUnwindsWithTheCode) {
  try {
    Stop(7, "bye\n");
    // Reached only if Stop comes back to its caller, which it must not do.
    FAIL() << "Stop returned";
  } catch (const ProgramStop& stop) {
    EXPECT_EQ(stop.code, 7);
    EXPECT_EQ(stop.farewell, "bye\n");
    // Read through the base class, as a handler that knows only std::exception would see it.
    const std::exception& escaped = stop;
    EXPECT_STREQ(escaped.what(), "program stopped with exit code 7");
  }
}

}  // namespace
}  // namespace vsx
