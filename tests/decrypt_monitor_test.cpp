// The decryption monitor on the screen model: the deferred drawing against a
// plain byte-by-byte drawing, the panes, the tell-tales, the data class, the
// progress fields and the key check animation.
#include "crypt/decrypt_monitor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/scripted_backend.h"
#include "cp437/cp437.h"
#include "tests/support/screen_cells.h"

namespace vsx {
namespace {

constexpr int kBlue = 1;

// Every step of one byte drawn straight onto the screen, in order: the
// drawing the deferred monitor must reproduce.
struct ReferenceMonitor {
  int encColumn = 3, encRow = 19;
  int decColumn = 42, decRow = 19;

  static void Indicator(int row, int colour) {
    SetTextColour(colour);
    PlaceCursor(77, row);
    WriteChar(254);
  }

  void Show(std::uint8_t e, std::uint8_t d, std::int64_t done, std::int64_t size) {
    if (encColumn == 37) {
      encColumn = 3;
      ++encRow;
    } else {
      ++encColumn;
    }
    if (encColumn == 36 && encRow == 22) {
      encColumn = 3;
      encRow = 19;
      for (int row = 19; row <= 22; ++row) {
        PlaceCursor(3, row);
        WriteRepeated(" ", 35);
      }
    }
    if (decColumn == 77) {
      decColumn = 42;
      ++decRow;
    } else {
      ++decColumn;
    }
    if (decColumn == 76 && decRow == 22) {
      decColumn = 42;
      decRow = 19;
      for (int row = 19; row <= 22; ++row) {
        PlaceCursor(42, row);
        WriteRepeated(" ", 38);
      }
    }
    SetTextColour(4);
    PlaceCursor(encColumn, encRow);
    WriteChar(e > 10 ? e : '-');
    Indicator(3, 4);
    SetTextColour(2);
    PlaceCursor(decColumn, decRow);
    WriteChar(d > 10 ? d : '-');
    Indicator(3, 2);
    Indicator(6, d < 10 ? 4 : 2);
    Indicator(4, d == 0 ? 4 : 2);
    Indicator(5, d == 0 ? 4 : 2);
    SetTextColour(15);
    PlaceCursor(64, 12);
    if (d <= 31) {
      Write("Data:  Control ");
    } else if (d <= 64) {
      Write("Data:  LowAscii");
    } else if (d <= 122) {
      Write("Data:  Text    ");
    } else {
      Write("Data:  UprAscii");
    }
    PlaceCursor(64, 9);
    Write("Done:  ");
    WriteReal(100.0 * static_cast<double>(done) / static_cast<double>(size), 3, 0);
    Write("%");
    PlaceCursor(64, 10);
    Write("Byte:  ");
    WriteInt(done);
    PlaceCursor(64, 11);
    Write("Block: ");
    WriteInt(done / 64);
  }
};

// Encrypted byte i and decrypted byte i of the sample body: every value
// turns up, the small ones included.
std::uint8_t SampleEncrypted(std::int64_t i) {
  return static_cast<std::uint8_t>(i * 37 + 5);
}
std::uint8_t SampleDecrypted(std::int64_t i) {
  return static_cast<std::uint8_t>((i * 181) ^ (i >> 3));
}

struct Snapshot {
  Screen screen;
  std::uint8_t attr;
};

// The rows where two screens differ, as text and attributes.
std::string Differences(const Screen& want, const Screen& got) {
  std::string out;
  for (int row = 1; row <= kScreenRows; ++row) {
    if (want.cells[row - 1] == got.cells[row - 1]) continue;
    out += "row " + std::to_string(row) + "\n  want " + RowText(want, row) + "\n  got  " +
           RowText(got, row) + "\n  want " + RowAttributes(want, row) + "\n  got  " +
           RowAttributes(got, row) + "\n";
  }
  return out;
}

class DecryptMonitorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallConsoleBackend(&script);
    StartScreen();
  }
  void TearDown() override { InstallConsoleBackend(nullptr); }

  // Cells that differ from anything the monitor writes, so that a stray or
  // missing write shows, and the colours the decrypt screen leaves in force.
  static void StartScreen() {
    ResetConsole();
    for (int row = 1; row <= kScreenRows; ++row) {
      for (int column = 1; column <= kScreenColumns; ++column) {
        SetTextColour((row + column) % 16);
        SetBackground(column % 8);
        PlaceCursor(column, row);
        WriteChar(static_cast<std::uint8_t>('a' + (row * 3 + column) % 26));
      }
    }
    SetBackground(kBlue);
    SetTextColour(7);
  }

  static Snapshot Take() { return {CurrentScreen(), CurrentAttr()}; }

  static std::string Text(int column, int row, int length) {
    return testing::CellText(CurrentScreen(), column, row, length);
  }
  static std::uint8_t Char(int column, int row) { return CurrentScreen().At(column, row).ch; }
  static std::uint8_t Attr(int column, int row) { return CurrentScreen().At(column, row).attr; }

  ScriptedBackend script;
  DecryptMonitor monitor;
};

// How the bytes reach the monitor: one call a byte with a flush every
// `flushEvery` calls (0: only at the end), or blocks of `blockSize` with a
// frame due after each (every frame, when `everyFrame`).
struct Road {
  const char* name;
  std::size_t blockSize;  // 0: DecryptMonitor::ShowByte
  int flushEvery;
  bool everyFrame;
};

TEST_F(DecryptMonitorTest, DeferredDrawingGivesTheScreenOfTheByteByByteDrawing) {
  const std::int64_t counts[] = {0,   1,   2,   137, 138, 139, 141,  142,
                                 143, 275, 276, 279, 283, 284, 4000, 5000};
  const Road roads[] = {
      {"byte by byte, drawn at the end", 0, 0, false},
      {"byte by byte, frame checks due", 0, 0, true},
      {"byte by byte, flushed every 7 bytes", 0, 7, false},
      {"byte by byte, flushed every 139 bytes", 0, 139, false},
      {"blocks of 1, a frame each", 1, 0, true},
      {"blocks of 100, a frame each", 100, 0, true},
      {"blocks of 300, a frame each", 300, 0, true},
      {"blocks of 1000, no frames", 1000, 0, false},
      {"one block", 1 << 20, 0, false},
  };
  constexpr std::int64_t kFileSize = 5000 + 150;
  for (const std::int64_t count : counts) {
    StartScreen();
    monitor.StartBody();
    ReferenceMonitor reference;
    for (std::int64_t i = 1; i <= count; ++i) {
      reference.Show(SampleEncrypted(i), SampleDecrypted(i), i, kFileSize);
    }
    const Snapshot want = Take();

    for (const Road& road : roads) {
      SCOPED_TRACE(std::string(road.name) + ", " + std::to_string(count) + " bytes");
      StartScreen();
      script.SetFrameInterval(road.everyFrame ? 0 : 1 << 30);
      monitor.StartBody();
      if (road.blockSize == 0) {
        for (std::int64_t i = 1; i <= count; ++i) {
          monitor.ShowByte(SampleEncrypted(i), SampleDecrypted(i), i, kFileSize);
          if (road.flushEvery != 0 && i % road.flushEvery == 0) monitor.Flush();
        }
      } else {
        std::vector<std::uint8_t> enc, dec;
        for (std::int64_t first = 1; first <= count;) {
          const std::int64_t last =
              std::min(count, first + static_cast<std::int64_t>(road.blockSize) - 1);
          enc.clear();
          dec.clear();
          for (std::int64_t i = first; i <= last; ++i) {
            enc.push_back(SampleEncrypted(i));
            dec.push_back(SampleDecrypted(i));
          }
          monitor.ShowBytes(enc, dec, last, kFileSize);
          first = last + 1;
        }
      }
      monitor.Flush();
      const Snapshot got = Take();
      EXPECT_TRUE(want.screen.cells == got.screen.cells) << Differences(want.screen, got.screen);
      EXPECT_EQ(got.screen.cursorColumn, want.screen.cursorColumn);
      EXPECT_EQ(got.screen.cursorRow, want.screen.cursorRow);
      EXPECT_EQ(got.attr, want.attr);
    }
  }
}

TEST_F(DecryptMonitorTest, FramesDuringTheBodyShowTheBytesDrawnSoFar) {
  script.SetFrameInterval(0);
  monitor.StartBody();
  std::vector<std::uint8_t> enc(1000, 'E'), dec(1000, 'D');
  monitor.ShowBytes(enc, dec, 1000, 2000);
  ASSERT_FALSE(script.Frames().empty());
  EXPECT_NE(RowText(script.Frames().back().screen, 10).find("Byte:  1000"), std::string::npos);
}

TEST_F(DecryptMonitorTest, PaneCursorsMoveBeforeWritingAndBlankTheirPaneAtTheEnd) {
  struct Case {
    std::int64_t shown;
    int column, row;
    std::int64_t byte;  // whose character the cell holds; 0: a blank
  };
  const Case cases[] = {
      // Encrypted pane: 137 characters at first, then 138 after each blanking.
      {1, 4, 19, 1},
      {1, 3, 19, -1},  // not written yet: the start screen's cell
      {37, 3, 20, 35},
      {137, 35, 22, 137},
      {137, 36, 22, -1},
      {137, 4, 19, 1},
      {138, 3, 19, 138},
      {138, 4, 19, 0},
      {138, 35, 22, 0},
      {275, 35, 22, 275},
      {276, 3, 19, 276},
      {276, 35, 22, 0},
      // Decrypted pane: 141 characters at first, then 142.
      {1, 43, 19, 1},
      {138, 72, 22, 138},
      {141, 75, 22, 141},
      {141, 76, 22, -1},
      {141, 43, 19, 1},
      {142, 42, 19, 142},
      {142, 43, 19, 0},
      {142, 79, 19, 0},  // the blanking reaches column 79
      {283, 75, 22, 283},
      {284, 42, 19, 284},
      {284, 75, 22, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("after byte " + std::to_string(c.shown) + " at " + std::to_string(c.column) + "," +
                 std::to_string(c.row));
    StartScreen();
    const std::uint8_t before = Char(c.column, c.row);
    monitor.StartBody();
    // Byte i is a letter that tells where it came from; letters never hit
    // the "-" rule.
    for (std::int64_t i = 1; i <= c.shown; ++i) {
      const auto letter = static_cast<std::uint8_t>('A' + i % 26);
      monitor.ShowByte(letter, letter, i, 1000);
    }
    monitor.Flush();
    const bool decryptedPane = c.column >= 40;
    if (c.byte > 0) {
      EXPECT_EQ(Char(c.column, c.row), 'A' + c.byte % 26);
      EXPECT_EQ(Attr(c.column, c.row), MakeAttr(decryptedPane ? 2 : 4, kBlue));
    } else if (c.byte == 0) {
      EXPECT_EQ(Char(c.column, c.row), ' ');
      EXPECT_EQ(Attr(c.column, c.row), MakeAttr(15, kBlue));
    } else {
      EXPECT_EQ(Char(c.column, c.row), before);
    }
  }
}

TEST_F(DecryptMonitorTest, BytesUpToTenShowAsDashes) {
  const std::uint8_t values[] = {0, 1, 9, 10, 11, 65, 255};
  for (const std::uint8_t v : values) {
    SCOPED_TRACE(static_cast<int>(v));
    monitor.StartBody();
    monitor.ShowByte(v, v, 1, 100);
    monitor.Flush();
    const std::uint8_t shown = v > 10 ? v : '-';
    EXPECT_EQ(Char(4, 19), shown);
    EXPECT_EQ(Char(43, 19), shown);
  }
}

TEST_F(DecryptMonitorTest, IndicatorsTellAboutTheLastDecryptedByte) {
  struct Case {
    std::uint8_t d;
    int bad, error, suspect;  // Good data always ends green
  };
  const Case cases[] = {
      {0, 4, 4, 4},   // a 0 turns all three red
      {9, 2, 2, 4},   // below 10: only Suspect
      {10, 2, 2, 2},  // Suspect tests below 10, the pane tests above 10
      {11, 2, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.d));
    StartScreen();
    monitor.StartBody();
    monitor.ShowByte(200, 0, 1, 100);  // a red one before, to see it change
    monitor.ShowByte(200, c.d, 2, 100);
    monitor.Flush();
    for (int row = 3; row <= 6; ++row) EXPECT_EQ(Char(77, row), 254);
    EXPECT_EQ(Attr(77, 3), MakeAttr(2, kBlue));
    EXPECT_EQ(Attr(77, 4), MakeAttr(c.bad, kBlue));
    EXPECT_EQ(Attr(77, 5), MakeAttr(c.error, kBlue));
    EXPECT_EQ(Attr(77, 6), MakeAttr(c.suspect, kBlue));
  }
}

TEST_F(DecryptMonitorTest, DataClassAtItsBorders) {
  struct Case {
    std::uint8_t d;
    std::string_view text;
  };
  const Case cases[] = {
      {0, "Data:  Control "},   {31, "Data:  Control "},  {32, "Data:  LowAscii"},
      {64, "Data:  LowAscii"},  {65, "Data:  Text    "},  {122, "Data:  Text    "},
      {123, "Data:  UprAscii"}, {255, "Data:  UprAscii"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.d));
    monitor.StartBody();
    monitor.ShowByte(1, 200, 1, 100);  // UprAscii first: the next class covers it whole
    monitor.ShowByte(1, c.d, 2, 100);
    monitor.Flush();
    EXPECT_EQ(Text(64, 12, 15), c.text);
    EXPECT_EQ(Attr(64, 12), MakeAttr(15, kBlue));
  }
}

TEST_F(DecryptMonitorTest, ProgressFields) {
  struct Case {
    std::int64_t done, size;
    std::string_view percent, byte, block;
  };
  const Case cases[] = {
      {63, 200, "Done:   32%", "Byte:  63", "Block: 0"},  // 31.5: a half goes up
      {64, 200, "Done:   32%", "Byte:  64", "Block: 1"},
      {127, 1000, "Done:   13%", "Byte:  127", "Block: 1"},
      {128, 200, "Done:   64%", "Byte:  128", "Block: 2"},
      {399, 400, "Done:  100%", "Byte:  399", "Block: 6"},  // reads 100 before the end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.done) + " of " + std::to_string(c.size));
    StartScreen();
    monitor.StartBody();
    for (std::int64_t i = 1; i <= c.done; ++i) monitor.ShowByte(66, 66, i, c.size);
    monitor.Flush();
    EXPECT_EQ(Text(64, 9, 11), c.percent);
    EXPECT_EQ(Text(64, 10, static_cast<int>(c.byte.size())), c.byte);
    EXPECT_EQ(Text(64, 11, static_cast<int>(c.block.size())), c.block);
    EXPECT_EQ(Attr(64, 10), MakeAttr(15, kBlue));
  }
}

// Counts of large files stay inside the 16 cells of the Progress pane, each
// drawn over the one before on the same screen: a longer count gives up the
// label's blanks, then takes a unit of 1024 with its letter.
TEST_F(DecryptMonitorTest, LargeCountsStayInsideTheProgressPane) {
  struct Case {
    std::int64_t done;
    std::string_view byte, block;
  };
  const Case cases[] = {
      {999'999'999, "Byte:  999999999", "Block: 15624999"},  // the widest that fits as it is
      {1LL << 30, "Byte: 1073741824", "Block: 16777216"},
      {1LL << 32, "Byte: 4294967296", "Block: 67108864"},
      {99'999'999'999, "Byte:99999999999", "Block:1562499999"},
      {100'000'000'000, "Byte:  97656250K", "Block:1562500000"},
      {INT64_MAX, "Byte:8589934591G", "Block:134217727G"},
  };
  StartScreen();
  for (const int row : {10, 11}) WriteAt(80, row, "║"_cp);
  monitor.StartBody();
  const std::vector<std::uint8_t> one{66};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.done));
    monitor.ShowBytes(one, one, c.done, INT64_MAX);
    monitor.Flush();
    EXPECT_EQ(Text(64, 10, static_cast<int>(c.byte.size())), c.byte);
    EXPECT_EQ(Text(64, 11, static_cast<int>(c.block.size())), c.block);
    for (const int row : {10, 11}) EXPECT_EQ(Text(80, row, 1), "║") << "row " << row;
  }
}

TEST_F(DecryptMonitorTest, FinishedShowsAHundredPercentInTheColourInForce) {
  // An empty body: nothing but the line, in the light grey the key check
  // left.
  StartScreen();
  const Snapshot before = Take();
  monitor.StartBody();
  monitor.ShowFinished();
  EXPECT_EQ(Text(64, 9, 11), "Done:  100%");
  EXPECT_EQ(Attr(64, 9), MakeAttr(7, kBlue));
  // No indicator and no data class.
  for (int row = 3; row <= 6; ++row) {
    EXPECT_EQ(CurrentScreen().At(77, row), before.screen.At(77, row));
  }
  for (int column = 64; column < 79; ++column) {
    EXPECT_EQ(CurrentScreen().At(column, 12), before.screen.At(column, 12));
  }

  // After bytes: white, over the last percentage.
  StartScreen();
  monitor.StartBody();
  monitor.ShowByte(70, 70, 1, 1000);
  monitor.ShowFinished();
  EXPECT_EQ(Text(64, 9, 11), "Done:  100%");
  EXPECT_EQ(Attr(64, 9), MakeAttr(15, kBlue));
  EXPECT_EQ(Text(64, 10, 8), "Byte:  1");
}

TEST_F(DecryptMonitorTest, KeyBoxesSlideTogether) {
  AnimateKeyCheck(true);
  const auto& frames = script.Frames();
  ASSERT_GE(frames.size(), 46u);
  // Each step presents twice, at its tone and at its pause.
  const Screen& first = frames[0].screen;
  EXPECT_EQ(testing::CellText(first, 3, 3, 14), "╔════════════╗");
  EXPECT_EQ(testing::CellText(first, 3, 4, 14), "║ Encrypted  ║");
  EXPECT_EQ(testing::CellText(first, 48, 5, 14), "║Private Key ║");
  EXPECT_EQ(first.At(3, 4).attr, MakeAttr(14, kBlue));
  const Screen& last = frames[44].screen;
  EXPECT_EQ(testing::CellText(last, 3, 4, 22), std::string(22, ' '));
  EXPECT_EQ(testing::CellText(last, 25, 4, 15), "║║    Your    ║");
  EXPECT_EQ(testing::CellText(last, 25, 6, 15), "╚╚════════════╝");
  EXPECT_EQ(testing::CellText(last, 40, 4, 23), std::string(23, ' '));
}

TEST_F(DecryptMonitorTest, MatchVerdictBlinksThenStays) {
  AnimateKeyCheck(true);
  const std::string_view box[] = {"╔════════════════╗", "║      Keys      ║", "║Match Confirmed!║",
                                  "╚════════════════╝"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(Text(25, 3 + i, 18), box[i]);
    EXPECT_EQ(Attr(25, 3 + i), MakeAttr(10, kBlue));
  }
  EXPECT_EQ(Text(3, 4, 22), std::string(22, ' '));
  EXPECT_EQ(Text(43, 4, 20), std::string(20, ' '));
  EXPECT_EQ(CurrentAttr(), MakeAttr(7, kBlue));
  // While the tone sounds the box blinks.
  EXPECT_EQ(script.Frames()[46].screen.At(25, 4).attr, MakeAttr(10, kBlue, true));

  std::vector<int> wantDelays;
  for (int step = 0; step < 23; ++step) wantDelays.insert(wantDelays.end(), {10, 100});
  wantDelays.insert(wantDelays.end(), {200, 1000});
  EXPECT_EQ(script.Delays(), wantDelays);
  std::vector<int> wantTones;
  for (int step = 0; step < 24; ++step) wantTones.insert(wantTones.end(), {600, 0});
  std::vector<int> tones;
  for (const auto& tone : script.Tones()) tones.push_back(tone.hertz);
  EXPECT_EQ(tones, wantTones);
}

TEST_F(DecryptMonitorTest, MismatchVerdictIsLeftBlinkingAfterThreeSweeps) {
  AnimateKeyCheck(false);
  const std::string_view box[] = {"╔══════════════╗", "║  Keys are a  ║", "║   MisMatch!  ║",
                                  "╚══════════════╝"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(Text(26, 3 + i, 16), box[i]);
    EXPECT_EQ(Attr(26, 3 + i), MakeAttr(12, kBlue, true));
  }
  EXPECT_EQ(Text(3, 5, 23), std::string(23, ' '));

  std::vector<int> tones;
  for (const auto& tone : script.Tones()) tones.push_back(tone.hertz);
  std::vector<int> wantTones;
  for (int step = 0; step < 23; ++step) wantTones.insert(wantTones.end(), {600, 0});
  for (int sweep = 0; sweep < 3; ++sweep) {
    for (int hertz = 700; hertz <= 800; ++hertz) wantTones.push_back(hertz);
  }
  wantTones.push_back(0);
  EXPECT_EQ(tones, wantTones);
  std::vector<int> wantDelays;
  for (int step = 0; step < 23; ++step) wantDelays.insert(wantDelays.end(), {10, 100});
  wantDelays.insert(wantDelays.end(), 303, 5);
  wantDelays.push_back(2000);
  EXPECT_EQ(script.Delays(), wantDelays);
}

}  // namespace
}  // namespace vsx
