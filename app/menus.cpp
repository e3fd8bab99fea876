/*
 * Runs the pull-down menus of the top line: one loop draws a menu, follows the keys and leaves the
 * outcome in CommandWord for the caller to act on. The menus differ only in their constant tables,
 * so the same drawing and key handling serve them all. A pass through the loop redraws the box,
 * waits for a key, then moves the highlight, returns, or goes round again. No menu calls another:
 * the left and right arrows store the neighbour's word and return.
 */
#include "app/menus.h"

#include <span>
#include <string_view>

#include "app/exit_program.h"
#include "console/colours.h"
#include "console/console.h"
#include "cp437/cp437.h"
#include "state/command_word.h"
#include "state/main_screen_hooks.h"

namespace vsx {
namespace {

// The hot letter must be a capital, because typed letters are raised before they are compared, and
// must equal the first character of the highlight, because DrawMenu writes it over that cell.
struct MenuEntry {
  int row;
  char hotLetter;
  // Padded with blanks to the inside width of the box, so the bar is equally long on each entry:
  // "Add a record..." has 15 characters and gets 3 blanks to match the 18 of "Delete a record...".
  std::string_view highlight;
  std::string_view word;  // empty: the entry ends the program
};

struct MenuData {
  std::string_view title;
  int titleColumn;
  int boxColumn;
  std::span<const std::string_view> boxLines;  // from row 3 down
  std::span<const MenuEntry> entries;
  std::string_view leftWord;
  std::string_view rightWord;
};

constexpr auto kFileTop = "┌────────────────┐"_cp;
constexpr auto kFileNew = "│ New Public Key │"_cp;
constexpr auto kFileRule = "├────────────────┤"_cp;
constexpr auto kFileOpen = "│ Open file      │"_cp;
constexpr auto kFileClose = "│ Close file     │"_cp;
constexpr auto kFileExit = "│ Exit           │"_cp;
constexpr auto kFileBottom = "└────────────────┘"_cp;
constexpr std::string_view kFileLines[] = {kFileTop,   kFileNew,  kFileRule, kFileOpen,
                                           kFileClose, kFileRule, kFileExit, kFileBottom};
// Rows follow from the place in kFileLines, counted from row 3: "Open file" is at index 3, so row
// 6. Rows 5 and 8 hold the rules and have no entry.
constexpr MenuEntry kFileEntries[] = {
    {4, 'N', "New Public Key", kWordNewPublicKey},
    {6, 'O', "Open file     ", kWordOpenFile},
    {7, 'C', "Close file    ", kWordCloseFile},
    {9, 'E', "Exit          ", ""},
};

constexpr auto kKeysTop = "┌────────────────────┐"_cp;
constexpr auto kKeysAdd = "│ Add a record...    │"_cp;
constexpr auto kKeysDelete = "│ Delete a record... │"_cp;
constexpr auto kKeysBottom = "└────────────────────┘"_cp;
constexpr std::string_view kKeysLines[] = {kKeysTop, kKeysAdd, kKeysDelete, kKeysBottom};
constexpr MenuEntry kKeysEntries[] = {
    {4, 'A', "Add a record...   ", kWordAddRecord},
    {5, 'D', "Delete a record...", kWordDeleteRecord},
};

constexpr auto kCryptTop = "┌──────────────────────┐"_cp;
constexpr auto kCryptEncrypt = "│ Encrypt file to...   │"_cp;
constexpr auto kCryptDecrypt = "│ Decrypt file from... │"_cp;
constexpr auto kCryptBottom = "└──────────────────────┘"_cp;
constexpr std::string_view kCryptLines[] = {kCryptTop, kCryptEncrypt, kCryptDecrypt, kCryptBottom};
constexpr MenuEntry kCryptEntries[] = {
    {4, 'E', "Encrypt file to...  ", kWordEncryptFile},
    {5, 'D', "Decrypt file from...", kWordDecryptFile},
};

constexpr auto kHelpTop = "┌────────────────┐"_cp;
constexpr auto kHelpContents = "│ Contents       │"_cp;
constexpr auto kHelpAbout = "│ About VSX128   │"_cp;
constexpr auto kHelpBottom = "└────────────────┘"_cp;
constexpr std::string_view kHelpLines[] = {kHelpTop, kHelpContents, kHelpAbout, kHelpBottom};
constexpr MenuEntry kHelpEntries[] = {
    {4, 'C', "Contents      ", kWordHelpContents},
    {5, 'A', "About VSX128  ", kWordHelpAbout},
};

// The left and right words link the menus in a ring, File, Keys, Encrypt/Decrypt, Help and back to
// File; a new menu has to be linked in on both sides.
constexpr MenuData kFile{"File", 1, 1, kFileLines, kFileEntries, kWordHelpMenu, kWordKeyMenu};
constexpr MenuData kKeys{"Keys", 10, 10, kKeysLines, kKeysEntries, kWordFileMenu, kWordEncryptMenu};
constexpr MenuData kCrypt{"Encrypt/Decrypt", 19,           19,           kCryptLines,
                          kCryptEntries,     kWordKeyMenu, kWordHelpMenu};
constexpr MenuData kHelp{"Help", 39, 39, kHelpLines, kHelpEntries, kWordEncryptMenu, kWordFileMenu};

// Redraws the whole box each time, which wipes the previous highlight without having to remember
// it. The bar comes last, so it covers the red hot letter of the selected entry.
void DrawMenu(const MenuData& menu, std::size_t selected) {
  SetTextColour(kBlack);
  SetBackground(kLightGrey);
  WriteRows(menu.boxColumn, 3, menu.boxLines);
  const int textColumn = menu.boxColumn + 2;
  SetTextColour(kRed);
  for (const MenuEntry& entry : menu.entries) {
    PlaceCursor(textColumn, entry.row);
    WriteChar(static_cast<std::uint8_t>(entry.hotLetter));
  }
  SetTextColour(kWhite);
  SetBackground(kRed);
  PlaceCursor(textColumn, menu.entries[selected].row);
  Write(menu.entries[selected].highlight);
  DeclareFocus(textColumn, menu.entries[selected].row);
}

void Choose(const MenuEntry& entry) {
  if (entry.word.empty()) ExitProgram();
  CommandWord = entry.word;
}

// Extended keys reach a menu as two codes: the 0 matches nothing, and the
// scan code is then taken like a typed character, which is how the arrows
// (and the letters H, P, K, M) move the menu.
void RunMenu(const MenuData& menu) {
  // A menu does not erase its own box on returning, so the area is repainted here before the next
  // one is drawn.
  RestoreMenuArea();
  SetTextColour(kWhite);
  SetBackground(kRed);
  PlaceCursor(menu.titleColumn, 2);
  Write(menu.title);

  const std::size_t count = menu.entries.size();
  std::size_t selected = 0;
  for (;;) {
    DrawMenu(menu, selected);
    const int code = WaitAndReadKey();
    if (code == kScanUp) {
      // Wraps at both ends by test, since the index is unsigned and cannot go below 0: with four
      // entries, up from 0 gives 3 and down from 3 gives 0.
      selected = selected == 0 ? count - 1 : selected - 1;
    } else if (code == kScanDown) {
      selected = selected + 1 == count ? 0 : selected + 1;
    } else if (code == kScanRight) {
      CommandWord = menu.rightWord;
      return;
    } else if (code == kScanLeft) {
      CommandWord = menu.leftWord;
      return;
    } else if (code == kKeyEnter) {
      Choose(menu.entries[selected]);
      return;
    } else if (code == kKeyEsc) {
      // CommandWord is not touched here, so it keeps the value it had on entry.
      return;
    } else {
      const int upper = code >= 'a' && code <= 'z' ? code - 'a' + 'A' : code;
      for (const MenuEntry& entry : menu.entries) {
        // A hot letter acts at once, without Enter and wherever the highlight stands.
        if (upper == entry.hotLetter) {
          Choose(entry);
          return;
        }
      }
    }
  }
}

}  // namespace

void FileMenu() {
  RunMenu(kFile);
}
void KeysMenu() {
  RunMenu(kKeys);
}
void EncryptDecryptMenu() {
  RunMenu(kCrypt);
}
void HelpMenu() {
  RunMenu(kHelp);
}

}  // namespace vsx
