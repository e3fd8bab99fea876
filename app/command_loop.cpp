#include "app/command_loop.h"

#include <string_view>

#include "app/about_box.h"
#include "app/exit_program.h"
#include "app/menus.h"
#include "app/working_file_commands.h"
#include "console/console.h"
#include "console/key_decoder.h"
#include "crypt/crypt_commands.h"
#include "help/help_contents.h"
#include "keys/address_book_commands.h"
#include "keys/new_public_key_command.h"
#include "state/command_word.h"
#include "state/main_screen_hooks.h"

namespace vsx {

namespace {

struct Dispatch {
  std::string_view word;
  CommandHandler handler;
};

// Tested in this order on every pass. A word of a later row than the menu
// that stored it runs in the same pass; an earlier one waits for the next.
constexpr Dispatch kDispatchTable[] = {
    {kWordFileMenu, FileMenu},
    {kWordEncryptMenu, EncryptDecryptMenu},
    {kWordHelpMenu, HelpMenu},
    {kWordKeyMenu, KeysMenu},
    {kWordNewPublicKey, NewPublicKeyCommand},
    {kWordOpenFile, OpenFileCommand},
    {kWordCloseFile, CloseFileCommand},
    {kWordEncryptFile, EncryptFileCommand},
    {kWordDecryptFile, DecryptFileCommand},
    {kWordHelpContents, HelpContentsCommand},
    {kWordHelpAbout, AboutBox},
    {kWordAddRecord, AddRecordCommand},
    {kWordDeleteRecord, DeleteRecordCommand},
};

void OpenMenuForScanCode(int scanCode) {
  switch (scanCode) {
    case kScanAltF:
    case kScanF10:
      FileMenu();
      break;
    case kScanAltE:
      EncryptDecryptMenu();
      break;
    case kScanAltH:
      HelpMenu();
      break;
    case kScanAltK:
      KeysMenu();
      break;
    default:
      break;
  }
}

// A stored word must have a row in the table: one without would never be cleared, and this loop
// would not end.
void DispatchPendingWords() {
  do {
    RestoreMenuArea();
    for (const Dispatch& row : kDispatchTable) {
      if (CommandWord == row.word) {
        // Cleared before the call, because a menu handler stores the next word in the same
        // variable.
        CommandWord.clear();
        row.handler();
      }
    }
  } while (!CommandWord.empty());
}

}  // namespace

CommandHandler HandlerOfWord(std::string_view word) {
  for (const Dispatch& row : kDispatchTable) {
    if (row.word == word) return row.handler;
  }
  return nullptr;
}

// The main screen's focus: the menu bar, where its keys lead.
constexpr Focus kMenuBar{1, 2};

void CommandLoop() {
  for (;;) {
    CommandWord.clear();
    DeclareFocus(kMenuBar.column, kMenuBar.row);
    const int code = WaitAndReadKey();
    if (code == kKeyEsc) ExitProgram();
    // Where Alt sets a letter's eighth bit, Alt+F arrives as the letter æ,
    // which no key of the main screen is.
    const std::optional<int> eighthBitAlt = EighthBitAltScan(code);
    if (code != 0 && !eighthBitAlt) continue;
    OpenMenuForScanCode(eighthBitAlt ? *eighthBitAlt : ReadKey());
    DispatchPendingWords();
    RestoreMenuArea();
  }
}

}  // namespace vsx
