#include "app/main_screen.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/product_name.h"
#include "console/colours.h"
#include "console/console.h"
#include "cp437/cp437.h"
#include "crypt/format/name_field.h"
#include "dos/dos_path.h"
#include "dos/host_names.h"
#include "dos/input_file.h"
#include "dos/run_time_error.h"
#include "keys/data/personal_data_file.h"
#include "state/working_file.h"

namespace vsx {
namespace {

constexpr auto kDesktopChar = "│"_cp;
// From 1,1: rows 1 to 23 and columns 1 to 56 of row 24.
constexpr int kDesktopCells = 23 * kScreenColumns + 56;
// From 1,3: rows 3 to 9 and columns 1 to 72 of row 10, the band that covers
// every pull-down menu.
constexpr int kMenuBandCells = 7 * kScreenColumns + 72;

void DrawShadowCell(int column, int row) {
  SetTextColour(kLightGrey);
  SetBackground(kBlack);
  WriteAt(column, row, kDesktopChar);
}

void DrawShadowRow(int row, int fromColumn, int toColumn) {
  SetTextColour(kLightGrey);
  SetBackground(kBlack);
  PlaceCursor(fromColumn, row);
  WriteRepeated(kDesktopChar, toColumn - fromColumn + 1);
}

// A box of rows written from `column`, each row followed by its shadow cell
// (all rows but the first), and the shadow row beneath.
template <std::size_t N>
void DrawBoxWithShadow(int column, int firstRow, const std::string_view (&rows)[N]) {
  const int width = static_cast<int>(rows[0].size());
  for (std::size_t i = 0; i < N; ++i) {
    const int row = firstRow + static_cast<int>(i);
    SetTextColour(kWhite);
    SetBackground(kBlue);
    WriteAt(column, row, rows[i]);
    if (i > 0) DrawShadowCell(column + width, row);
  }
  DrawShadowRow(firstRow + static_cast<int>(N), column + 1, column + width);
}

void DrawBanner() {
  SetTextColour(kBlack);
  SetBackground(kLightGrey);
  WriteFullRow(24, std::string(kMakerName.view()) + " 1997 VSX128 V1.0");
}

void DrawTitleBar() {
  SetTextColour(kWhite);
  SetBackground(kRed);
  WriteFullRow(1, kMakerName.str() + ", " + kProductVersion.str() + ",  1997");
}

void DrawMenuBar() {
  SetTextColour(kBlack);
  SetBackground(kLightGrey);
  WriteRepeated(" ", kScreenColumns);  // the title left the cursor at 1,2
  PlaceCursor(1, 2);
  struct Label {
    std::string_view hot;
    std::string_view rest;
  };
  static constexpr Label kLabels[] = {
      {"F", "ile     "}, {"K", "eys     "}, {"E", "ncrypt/Decrypt     "}, {"H", "elp"}};
  for (const Label& label : kLabels) {
    SetTextColour(kRed);
    Write(label.hot);
    SetTextColour(kBlack);
    Write(label.rest);
  }
  EndLine();
}

void DrawPersonalInformation(const PersonalLines& personal) {
  static constexpr auto kTop = "╔════ VSX : Personal Information ════════════════════════════╗"_cp;
  static constexpr auto kName = "║ User Name  :                                               ║"_cp;
  static constexpr auto kKey = "║ Public Key :                                               ║"_cp;
  static constexpr auto kBlank =
      "║                                                            ║"_cp;
  static constexpr auto kBottom =
      "╚════════════════════════════════════════════════════════════╝"_cp;
  static constexpr std::string_view kRows[] = {kTop, kName, kKey, kBlank, kBottom};
  DrawBoxWithShadow(4, 6, kRows);

  SetTextColour(kYellow);
  SetBackground(kBlue);
  if (!personal) {
    WriteAt(20, 7, "None");
    WriteAt(20, 8, "None");
    return;
  }
  for (int i = 0; i < 3; ++i) WriteAt(20, 7 + i, (*personal)[i]);
}

// The bytes of `file` that the statistics box can show: the marker and
// two name fields, each with the byte that ends it. They end where a read
// fails, and the fault is told no further: the box only reads, so it never
// ends the program.
std::string LeadingBytes(InputFile& file) {
  constexpr std::size_t kShown = 1 + 2 * (kMaxNameField + 1);
  std::string bytes;
  try {
    for (int b = 0; bytes.size() < kShown && (b = file.ReadByte()) >= 0;) {
      bytes.push_back(static_cast<char>(b));
    }
  } catch (const RunTimeError&) {
    // What was read before the fault is what the box shows.
  }
  return bytes;
}

void DrawStatistics() {
  static constexpr auto kTop = "╔═════ Open File:  Statistics ══════════════════════════╗"_cp;
  static constexpr auto kFile = "║ File     :                                            ║"_cp;
  static constexpr auto kEncrypted = "║ Encrypted:                                            ║"_cp;
  static constexpr auto kTo = "║ To       :                                            ║"_cp;
  static constexpr auto kFrom = "║ From     :                                            ║"_cp;
  static constexpr auto kBottom = "╚═══════════════════════════════════════════════════════╝"_cp;
  static constexpr std::string_view kRows[] = {kTop, kFile, kEncrypted, kTo, kFrom, kBottom};
  DrawBoxWithShadow(4, 14, kRows);

  SetTextColour(kYellow);
  SetBackground(kBlue);
  WriteAt(18, 15, WorkingFile.file.dos.ForScreen());

  // A file that is missing, unreadable or not a regular file simply shows as
  // not encrypted, and a read that fails part way ends what is shown there:
  // the box only reads, so it never ends the program.
  std::string leading;
  const ResolvedPath& working = WorkingFile.file;
  if (FileExists(working)) {
    if (std::optional<InputFile> file = InputFile::TryOpen(working)) leading = LeadingBytes(*file);
  }
  const HeaderNames names = ReadHeaderNames([&leading, at = std::size_t{0}]() mutable {
    return at < leading.size() ? static_cast<std::uint8_t>(leading[at++]) : -1;
  });
  WriteAt(18, 16, names.encrypted ? "Yes" : "No");
  if (names.encrypted) {
    WriteAt(18, 17, names.to);
    WriteAt(18, 18, names.from);
  }
}

// Steps shared by both drawings: banner, title, menu bar, personal box.
void DrawFrame(const PersonalLines& personal) {
  DrawBanner();
  DrawTitleBar();
  DrawMenuBar();
  DrawPersonalInformation(personal);
}

}  // namespace

PersonalLines ReadPersonalInformation() {
  const ResolvedPath personalData = Resolve(kPersonalDataPath);
  if (!FileExists(personalData)) return std::nullopt;
  return ReadPersonalDataLines(personalData);
}

void PaintMainScreen(const PersonalLines& personal) {
  SetBackground(kBlack);
  ClearScreen();
  SetTextColour(kWhite);
  SetBackground(kLightGrey);
  PlaceCursor(1, 1);
  WriteRepeated(kDesktopChar, kDesktopCells);
  DrawFrame(personal);
  if (WorkingFile.openFlag == OpenFlag::kYes) DrawStatistics();
  PlaceCursor(1, 1);
  ShowMouse();
}

void PaintMenuArea(const PersonalLines& personal) {
  SetTextColour(kWhite);
  SetBackground(kLightGrey);
  PlaceCursor(1, 3);
  WriteRepeated(kDesktopChar, kMenuBandCells);
  DrawFrame(personal);
}

}  // namespace vsx
