#include "crypt/decrypt_monitor.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "console/colours.h"
#include "console/console.h"
#include "cp437/cp437.h"

namespace vsx {
namespace {

constexpr int kBlinkingLightGreen = kLightGreen + kBlink;
constexpr int kBlinkingLightRed = kLightRed + kBlink;

// The Security Status pane: rows 3 to 6, blanked from column 3.
constexpr int kStatusFirstRow = 3;
constexpr int kStatusColumn = 3;
constexpr int kStatusBlanks = 60;
constexpr int kSlideSteps = 23;

// Each box is its four rows run together.
constexpr auto kLeftBox = "╔════════════╗║ Encrypted  ║║ Public Key ║╚════════════╝"_cp;
constexpr auto kRightBox = "╔════════════╗║    Your    ║║Private Key ║╚════════════╝"_cp;
constexpr auto kMismatchBox = "╔══════════════╗║  Keys are a  ║║   MisMatch!  ║╚══════════════╝"_cp;
constexpr auto kMatchBox =
    "╔════════════════╗║      Keys      ║║Match Confirmed!║╚════════════════╝"_cp;

constexpr std::uint8_t kIndicator = 254;
constexpr int kIndicatorColumn = 77;
constexpr int kGoodDataRow = 3;
constexpr int kBadDataRow = 4;
constexpr int kErrorRow = 5;
constexpr int kSuspectRow = 6;
constexpr int kProgressColumn = 64;

// A data pane: its cursor runs over `width` columns of rows 19 to 22 and,
// one step short of the last two cells, jumps back to the start and blanks
// the pane. Byte j therefore lands on cell j mod `cycle` of the pane.
struct Pane {
  int firstColumn;
  int width;
  int blanks;  // blanked cells per row, from `firstColumn`
  int colour;
  constexpr int Cycle() const { return 4 * width - 2; }
};
constexpr Pane kEncryptedPane{3, 35, 35, kRed};
constexpr Pane kDecryptedPane{42, 36, 38, kGreen};
constexpr int kPaneFirstRow = 19;
constexpr int kPaneRows = 4;

constexpr std::size_t kRecentPairs = DecryptMonitor::kRecentPairs;
static_assert(kRecentPairs >= static_cast<std::size_t>(kEncryptedPane.Cycle()) &&
              kRecentPairs >= static_cast<std::size_t>(kDecryptedPane.Cycle()));

void BlankStatusPane() {
  for (int row = kStatusFirstRow; row < kStatusFirstRow + 4; ++row) {
    PlaceCursor(kStatusColumn, row);
    WriteRepeated(" ", kStatusBlanks);
  }
}

void WriteBox(int column, std::string_view box) {
  const std::size_t width = box.size() / 4;
  for (std::size_t i = 0; i < 4; ++i) {
    WriteAt(column, kStatusFirstRow + static_cast<int>(i), box.substr(i * width, width));
  }
}

void SlideBoxes() {
  SetTextColour(kYellow);
  for (int step = 1; step <= kSlideSteps; ++step) {
    BlankStatusPane();
    WriteBox(step + 2, kLeftBox);
    WriteBox(49 - step, kRightBox);
    ToneOn(600);
    Delay(10);
    ToneOff();
    Delay(100);
  }
}

std::uint8_t PaneChar(std::uint8_t b) {
  return b > 10 ? b : static_cast<std::uint8_t>('-');
}

// Brings one pane from `from` bytes drawn to `to`: only the bytes since its
// last blanking can still be seen.
void DrawPane(const Pane& pane, const std::array<std::uint8_t, kRecentPairs>& bytes,
              std::int64_t from, std::int64_t to) {
  const std::int64_t cycle = pane.Cycle();
  std::int64_t first = from + 1;
  const std::int64_t lastBlanking = to / cycle * cycle;
  if (lastBlanking >= first) {
    // The blanks are written in the colour the previous byte left.
    SetTextColour(kWhite);
    for (int row = kPaneFirstRow; row < kPaneFirstRow + kPaneRows; ++row) {
      PlaceCursor(pane.firstColumn, row);
      WriteRepeated(" ", pane.blanks);
    }
    first = lastBlanking;
  }
  SetTextColour(pane.colour);
  // Ends at `to` rather than past it: `to` may be the largest count.
  for (std::int64_t j = first; j <= to; ++j) {
    const int cell = static_cast<int>(j % cycle);
    PlaceCursor(pane.firstColumn + cell % pane.width, kPaneFirstRow + cell / pane.width);
    WriteChar(PaneChar(bytes[static_cast<std::size_t>(j) % kRecentPairs]));
    if (j == to) break;
  }
}

void WriteIndicator(int row, int colour) {
  SetTextColour(colour);
  PlaceCursor(kIndicatorColumn, row);
  WriteChar(kIndicator);
}

std::string_view DataClass(std::uint8_t d) {
  if (d <= 31) return "Data:  Control ";
  if (d <= 64) return "Data:  LowAscii";
  if (d <= 122) return "Data:  Text    ";
  return "Data:  UprAscii";
}

// The Progress pane is 16 cells wide. A count is written after its label
// with no field width while the two fit, as every file up to some hundred
// megabytes does. A longer count first takes the label's blanks, then is
// shown in whole units of 1024 with a unit letter; either form fills the
// whole pane, so that it covers whatever form came before it.
constexpr std::size_t kProgressCells = 16;

void WriteProgressCount(int row, std::string_view label, std::int64_t count) {
  std::string digits = std::to_string(count);
  if (label.size() + digits.size() <= kProgressCells) {
    WriteAt(kProgressColumn, row, label);
    Write(digits);
    return;
  }
  const std::string_view bare = label.substr(0, label.find_last_not_of(' ') + 1);
  const std::size_t room = kProgressCells - bare.size();
  constexpr std::string_view kUnits = "KMGTPE";
  for (std::size_t unit = 0; digits.size() > room && unit < kUnits.size(); ++unit) {
    digits = std::to_string(count >> (10 * (unit + 1))) + kUnits[unit];
  }
  WriteAt(kProgressColumn, row, bare);
  WriteRepeated(" ", static_cast<int>(room - digits.size()));
  Write(digits);
}

// What the last byte leaves in the Tell-Tales and Progress panes; every
// field covers the one its predecessor wrote, as the counts only grow.
void DrawTellTalesAndProgress(std::uint8_t d, std::int64_t done, std::int64_t size) {
  WriteIndicator(kGoodDataRow, kGreen);
  WriteIndicator(kSuspectRow, d < 10 ? kRed : kGreen);
  WriteIndicator(kBadDataRow, d == 0 ? kRed : kGreen);
  WriteIndicator(kErrorRow, d == 0 ? kRed : kGreen);
  SetTextColour(kWhite);
  WriteAt(kProgressColumn, 12, DataClass(d));
  WriteAt(kProgressColumn, 9, "Done:  ");
  WriteReal(100.0 * static_cast<double>(done) / static_cast<double>(size), 3, 0);
  Write("%");
  WriteProgressCount(10, "Byte:  ", done);
  WriteProgressCount(11, "Block: ", done / 64);
}

}  // namespace

void AnimateKeyCheck(bool keysMatch) {
  SlideBoxes();
  BlankStatusPane();
  if (!keysMatch) {
    SetTextColour(kBlinkingLightRed);
    WriteBox(26, kMismatchBox);
    DeclareFocus(29, kStatusFirstRow + 1);  // "Keys are a"
    for (int sweep = 0; sweep < 3; ++sweep) {
      for (int hertz = 700; hertz <= 800; ++hertz) {
        ToneOn(hertz);
        Delay(5);
      }
    }
    ToneOff();
    Delay(2000);
    return;
  }
  SetTextColour(kBlinkingLightGreen);
  WriteBox(25, kMatchBox);
  DeclareFocus(32, kStatusFirstRow + 1);  // "Keys"
  ToneOn(600);
  Delay(200);
  ToneOff();
  Delay(1000);
  SetTextColour(kLightGreen);
  WriteBox(25, kMatchBox);
  SetTextColour(kLightGrey);
}

void DecryptMonitor::StartBody() {
  *this = DecryptMonitor{};
}

void DecryptMonitor::ShowByte(std::uint8_t encrypted, std::uint8_t decrypted,
                              std::int64_t bytesDone, std::int64_t fileSize) {
  const auto at = static_cast<std::size_t>(bytesDone) % kRecentPairs;
  encrypted_[at] = encrypted;
  decrypted_[at] = decrypted;
  shown_ = bytesDone;
  fileSize_ = fileSize;
  if (--untilFrameCheck_ == 0) {
    untilFrameCheck_ = kBytesPerFrameCheck;
    FlushIfFrameDue();
  }
}

void DecryptMonitor::ShowBytes(std::span<const std::uint8_t> encrypted,
                               std::span<const std::uint8_t> decrypted, std::int64_t bytesDone,
                               std::int64_t fileSize) {
  const std::size_t count = std::min(encrypted.size(), decrypted.size());
  if (count == 0) return;
  const std::size_t kept = std::min(count, kRecentPairs);
  const std::int64_t firstKept = bytesDone - static_cast<std::int64_t>(kept) + 1;
  for (std::size_t i = 0; i < kept; ++i) {
    const auto at =
        static_cast<std::size_t>(firstKept + static_cast<std::int64_t>(i)) % kRecentPairs;
    encrypted_[at] = encrypted[count - kept + i];
    decrypted_[at] = decrypted[count - kept + i];
  }
  shown_ = bytesDone;
  fileSize_ = fileSize;
  FlushIfFrameDue();
}

void DecryptMonitor::Flush() {
  if (drawn_ == shown_) return;
  DrawPane(kEncryptedPane, encrypted_, drawn_, shown_);
  DrawPane(kDecryptedPane, decrypted_, drawn_, shown_);
  const std::uint8_t last = decrypted_[static_cast<std::size_t>(shown_) % kRecentPairs];
  DrawTellTalesAndProgress(last, shown_, fileSize_);
  drawn_ = shown_;
}

void DecryptMonitor::ShowFinished() {
  Flush();
  WriteAt(kProgressColumn, 9, "Done:  100%");
}

void DecryptMonitor::FlushIfFrameDue() {
  if (!FrameDue()) return;
  Flush();
  Present();
}

}  // namespace vsx
