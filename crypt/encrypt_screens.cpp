/*
 * Draws the encrypt command's text screens: the yes/no confirmation, the Encrypting File box with
 * its progress line, and a message box for each of six refusals. No state is kept here; the
 * functions share only the layout constants and the console's current colours. Order therefore
 * matters: DrawEncryptingBox lays the frame, DrawProgressStart puts the fixed words on their row,
 * and DrawProgress then overwrites only the figures and the percent sign.
 */
#include "crypt/encrypt_screens.h"

#include <array>
#include <initializer_list>
#include <string>

#include "console/colours.h"
#include "console/console.h"
#include "console/message_box.h"
#include "cp437/cp437.h"

namespace vsx {

namespace {

// The box covers columns 10 to 70. The encrypt command writes its values at fixed positions inside
// it, so moving the box means moving those too.
constexpr int kBoxColumn = 10;
constexpr int kBoxTop = 5;
constexpr int kBoxWidth = 61;
// Lies between the command's "Encrypting file..." on row 13 and its closing message on row 15.
constexpr int kProgressRow = 14;

// A box row: its first characters, then `fill` up to the last column, which
// holds `last`.
std::string BoxRow(std::string_view first, std::string_view fill, std::string_view last) {
  // Filling stops at 60 columns to leave room for `last`: the 9 bytes of the "To" label get 51
  // fills, then the border makes 61. A `first` of over 60 bytes gets no fill and makes the row too
  // wide.
  std::string row(first);
  // Every glyph here is one CP437 byte, so bytes count columns.
  for (std::size_t width = first.size(); width + 1 < kBoxWidth; ++width) row.append(fill);
  row.append(last);
  return row;
}

}  // namespace

void DrawEncryptConfirmation() {
  SetTextColour(kWhite);
  SetBackground(kRed);
  DrawFocusedBox(20, 10,
                 {"╔═══ CONFIRM ═══════════╗"_cp, "║ Are you sure (Y/N) ?  ║"_cp,
                  "╚═══════════════════════╝"_cp});
}

void DrawEncryptingBox() {
  SetTextColour(kWhite);
  SetBackground(kRed);
  const auto side = "║"_cp;
  WriteAt(kBoxColumn, kBoxTop, BoxRow("╔══════ Encrypting File "_cp, "═"_cp, "╗"_cp));
  // The order fixes the rows, 6 to 10, that the command's hooks fill in. The last one receives the
  // source's leading bytes as numbers, written without gaps.
  const std::array<std::string, 5> labels = {"║ Encrypted File  :"_cp.str(),
                                             "║ Original File   :"_cp.str(), "║ To    :"_cp.str(),
                                             "║ From  :"_cp.str(), "║ CRC Checksum:"_cp.str()};
  int row = kBoxTop + 1;
  for (const std::string& label : labels) WriteAt(kBoxColumn, row++, BoxRow(label, " ", side));
  // The divider falls on row 11, blank rows follow on 12 to 16, and `row` is 17 for the bottom
  // border.
  WriteAt(kBoxColumn, row++, BoxRow("╟"_cp, "─"_cp, "╢"_cp));
  while (row < kBoxTop + 12) WriteAt(kBoxColumn, row++, BoxRow(side, " ", side));
  WriteAt(kBoxColumn, row, BoxRow("╚"_cp, "═"_cp, "╝"_cp));
  SetTextColour(kYellow);
}

void DrawProgressStart() {
  SetTextColour(kWhite);
  PlaceCursor(16, kProgressRow);
  // Twelve characters from column 16, so the percentage starts at 28; its five columns and the
  // next twelve characters put the count at 45. DrawProgress relies on both columns.
  Write("Encrypted:  ");
  WriteReal(0, 5, 2);
  Write("%   Bytes:  ");
  WriteInt(0);
  SetTextColour(kYellow);
}

// Sets no colour, so it needs the yellow left by DrawProgressStart. For 512 of 2048 bytes it shows
// 25.00.
void DrawProgress(std::int64_t done, std::int64_t total) {
  PlaceCursor(28, kProgressRow);
  // A source that grew since its length was taken must not divide by 0.
  const double percent =
      total > 0 ? static_cast<double>(done) / static_cast<double>(total) * 100.0 : 100.0;
  WriteReal(percent, 5, 2);
  // Written again each time because 100.00 is six characters long and covers the old sign.
  Write("%");
  PlaceCursor(45, kProgressRow);
  WriteInt(done);
  Write("  ");
}

void ShowAlreadyEncryptedBox() {
  ShowMessageBox(
      {
          "╔════ ERROR ══════════════════════╗"_cp,
          "║ CANNOT encrypt a file that is   ║"_cp,
          "║ already encrypted.  CANNOT use  ║"_cp,
          "║ this function with a duplicate  ║"_cp,
          "║ file name in the same directory.║"_cp,
          "╟─────────────────────────────────╢"_cp,
          "║         PRESS ANY KEY           ║"_cp,
          "╚═════════════════════════════════╝"_cp,
      },
      kRed, BoxKey::kLeftUnread);
}

void ShowNoOpenFileBox() {
  ShowMessageBox(
      {
          "╔════ ERROR ═════════════════════════╗"_cp,
          "║  There is no open file selected!   ║"_cp,
          "║ Please open a file from file menu! ║"_cp,
          "╟────────────────────────────────────╢"_cp,
          "║   PRESS ANY KEY FOR MAIN SCREEN    ║"_cp,
          "╚════════════════════════════════════╝"_cp,
      },
      kRed, BoxKey::kTaken);
}

void ShowRecipientKeyBox() {
  ShowMessageBox(
      {
          "╔═══ ERROR ═══════════════════════╗"_cp,
          "║  Error in recipient public key! ║"_cp,
          "║   Must only contain 1s and 0s   ║"_cp,
          "║   and must be 64 digits long!   ║"_cp,
          "╟─────────────────────────────────╢"_cp,
          "║          PRESS ANY KEY          ║"_cp,
          "╚═════════════════════════════════╝"_cp,
      },
      kBlue, BoxKey::kTaken);
}

void ShowNameInUseBox() {
  ShowMessageBox(
      {
          "╔═══ ERROR ═══════════════════╗"_cp,
          "║ NOT SAVING FILE!  Encrypted ║"_cp,
          "║ file name already in use!   ║"_cp,
          "╟─────────────────────────────╢"_cp,
          "║        PRESS ANY KEY        ║"_cp,
          "╚═════════════════════════════╝"_cp,
      },
      kBlue, BoxKey::kLeftUnread);
}

// The sign ¢ is byte 155 in CP437, which the shift turns into 27; a reader would end the name
// there.
void ShowUnwritableNameBox() {
  ShowMessageBox(
      {
          "╔═══ ERROR ═══════════════════════╗"_cp,
          "║  Error in a user name!          ║"_cp,
          "║   A name holding the sign ¢     ║"_cp,
          "║   cannot be encrypted to.       ║"_cp,
          "╟─────────────────────────────────╢"_cp,
          "║          PRESS ANY KEY          ║"_cp,
          "╚═════════════════════════════════╝"_cp,
      },
      kBlue, BoxKey::kTaken);
}

// ESC is byte 27, and the extension is stored unshifted, so it would close its own field early.
void ShowUnwritableExtensionBox() {
  ShowMessageBox(
      {
          "╔═══ ERROR ═══════════════════════╗"_cp,
          "║  Error in the file extension!   ║"_cp,
          "║   An extension holding an ESC   ║"_cp,
          "║   cannot be encrypted.          ║"_cp,
          "╟─────────────────────────────────╢"_cp,
          "║          PRESS ANY KEY          ║"_cp,
          "╚═════════════════════════════════╝"_cp,
      },
      kBlue, BoxKey::kTaken);
}

}  // namespace vsx
