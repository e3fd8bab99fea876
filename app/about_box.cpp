/*
 * Draws a red box with a shadow over the main screen and holds it there until Esc. The box takes
 * columns 15 to 64 of rows 8 to 16, and its shadow lies one column right and one row down.
 * MakerRow and VersionRow build the two rows that depend on product texts, padded to the width of
 * the fixed rows around them.
 */
#include "app/about_box.h"

#include <string>

#include "app/product_name.h"
#include "console/colours.h"
#include "console/console.h"
#include "cp437/cp437.h"
#include "state/main_screen_hooks.h"
#include "state/working_file.h"

namespace vsx {
namespace {

constexpr int kBoxColumn = 15;
constexpr int kInnerWidth = 48;
constexpr int kShadowColumn = 65;

std::string MakerRow() {
  // The name may have at most 47 characters: with a longer one the unsigned subtraction below
  // would wrap.
  std::string row = "║"_cp.str() + " " + kMakerName.str();
  row.append(static_cast<std::size_t>(kInnerWidth + 1) - row.size(), ' ');
  return row + "║"_cp.str();
}

std::string VersionRow() {
  // An odd blank goes to the right: an 11-character version leaves 37, so 18 before it and 19
  // after.
  const std::size_t left = (kInnerWidth - kProductVersion.size()) / 2;
  const std::size_t right = kInnerWidth - kProductVersion.size() - left;
  return "║"_cp.str() + std::string(left, ' ') + kProductVersion.str() + std::string(right, ' ') +
         "║"_cp.str();
}

}  // namespace

void AboutBox() {
  RestoreMenuArea();
  const std::string rows[] = {
      "╔════ About VSX 128 ═════════════════════════════╗"_cp.str(),
      MakerRow(),
      "╟────────────────────────────────────────────────╢"_cp.str(),
      VersionRow(),
      "║                                                ║"_cp.str(),
      "║                                                ║"_cp.str(),
      "╟────────────────────────────────────────────────╢"_cp.str(),
      "║     PRESS ESCAPE TO RETURN TO MAIN SCREEN      ║"_cp.str(),
      "╚════════════════════════════════════════════════╝"_cp.str(),
  };
  for (int i = 0; i < 9; ++i) {
    SetTextColour(kWhite);
    SetBackground(kRed);
    WriteAt(kBoxColumn, 8 + i, rows[i]);
    if (i > 0) {
      SetTextColour(kLightGrey);
      SetBackground(kBlack);
      WriteAt(kShadowColumn, 8 + i, "│"_cp);
    }
  }
  // With a file open, the statistics box occupies columns 4 to 61 of row 17.
  SetTextColour(kLightGrey);
  SetBackground(kBlack);
  // The shadow row ends at column 65 either way: 50 cells from column 16, or 5 from column 61.
  const int shadowFrom = WorkingFile.statisticsShown == 0 ? 16 : 61;
  PlaceCursor(shadowFrom, 17);
  WriteRepeated("│"_cp, kShadowColumn - shadowFrom + 1);

  SetTextColour(kWhite);
  SetBackground(kRed);
  do {
    DeclareFocus(kBoxColumn + 2, 9);  // the maker's name, the box's first line
  } while (WaitAndReadKey() != kKeyEsc);
  DrawMainScreen();
}

}  // namespace vsx
