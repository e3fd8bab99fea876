#include "help/help_contents.h"

#include <array>
#include <string_view>

#include "console/colours.h"
#include "console/console.h"
#include "cp437/cp437.h"
#include "help/help_topics.h"
#include "state/main_screen_hooks.h"

namespace vsx {
namespace {

constexpr int kLabelColumn = 3;
constexpr int kPaneColumn = 22;
constexpr int kHeadingRow = 3;

constexpr auto kTitle = "VSX 128:  Online Help"_cp;

// Rows 2 to 24, 80 characters each: written from column 1 in one run, every
// row wraps the cursor to the start of the next.
constexpr auto kFrameTop = std::array{
    "╔═══ Topic ════════╤═════════ Information ═════════════════════════════════════╗"_cp,
    "║  Encryption      │                                                           ║"_cp,
    "║  Public Keys     │                                                           ║"_cp,
    "╟──────────────────┤                                                           ║"_cp,
    "║  File menu       │                                                           ║"_cp,
    "║  Key menu        │                                                           ║"_cp,
    "║  Encrypt/Decrypt │                                                           ║"_cp,
    "║  Help menu       │                                                           ║"_cp,
    "╟──────────────────┤                                                           ║"_cp,
    "║  Sample use      │                                                           ║"_cp,
    "║  Security info   │                                                           ║"_cp,
    "╟──────────────────┤                                                           ║"_cp,
    "║  Press ESC to    │                                                           ║"_cp,
    "║   exit help      │                                                           ║"_cp,
};
constexpr auto kFrameEmpty =
    "║                  │                                                           ║"_cp;
constexpr int kFrameEmptyRows = 8;  // rows 16 to 23
constexpr auto kFrameBottom =
    "╚══════════════════╧═══════════════════════════════════════════════════════════╝"_cp;

// Every pass draws the whole frame first, which wipes the previous
// highlight and whatever the previous topic left in the pane.
void DrawPass(const HelpTopic& topic) {
  SetTextColour(kWhite);
  SetBackground(kRed);
  WriteFullRow(1, kTitle);
  SetTextColour(kWhite);
  SetBackground(kBlue);
  for (const auto& row : kFrameTop) Write(row);
  WriteRepeated(kFrameEmpty, kFrameEmptyRows);
  Write(kFrameBottom);

  SetTextColour(kYellow);
  SetBackground(kRed);
  PlaceCursor(kLabelColumn, topic.listRow);
  Write(topic.label);
  DeclareFocus(kLabelColumn, topic.listRow);

  SetTextColour(kYellow);
  SetBackground(kBlue);
  PlaceCursor(kPaneColumn, kHeadingRow);
  Write(topic.heading);
  for (const HelpLine& line : topic.body) {
    PlaceCursor(kPaneColumn, line.row);
    Write(line.text);
  }
}

}  // namespace

void HelpContentsCommand() {
  SetBackground(kBlack);
  ClearScreen();
  int currentTopic = 1;
  for (;;) {
    DrawPass(HelpTopics[static_cast<std::size_t>(currentTopic - 1)]);
    // One code a pass: an arrow's leading 0 only redraws, and its scan code
    // then acts, as the capitals H and P (the same codes) do.
    switch (WaitAndReadKey()) {
      case kScanUp:
        currentTopic = currentTopic == 1 ? kHelpTopicCount : currentTopic - 1;
        break;
      case kScanDown:
        currentTopic = currentTopic == kHelpTopicCount ? 1 : currentTopic + 1;
        break;
      case kKeyEsc:
        DrawMainScreen();
        return;
      default:
        break;
    }
  }
}

}  // namespace vsx
