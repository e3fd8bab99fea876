// vsx128 key, key new, book, book add, book delete: the user's own key pair
// and the address book, read and changed through the same cores as the
// menus.

#include "cli/book/book_commands.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/args/texts.h"
#include "cli/book/add_words.h"
#include "cli/book/book_lookup.h"
#include "cli/book/book_text.h"
#include "cli/book/record_input.h"
#include "cli/output/exit_codes.h"
#include "cli/output/json.h"
#include "cli/output/output.h"
#include "cli/output/quoting.h"
#include "cli/output/standard_streams.h"
#include "cp437/cp437.h"
#include "crypt/core/encrypt_core.h"
#include "dos/dos_path.h"
#include "keys/bits/key_bits.h"
#include "keys/data/add_record.h"
#include "keys/data/address_book_file.h"
#include "keys/data/book_check.h"
#include "keys/data/key_pair.h"
#include "keys/data/personal_data_file.h"
#include "keys/data/private_key_file.h"
#include "keys/data/record_rules.h"

namespace vsx {
namespace {

const NextInputByte kStandardInput = [] { return std::getchar(); };

// A pair is there to be replaced: asks on a terminal, refuses elsewhere.
bool MayReplaceKeyPair(bool yes) {
  if (yes || (!FileExists(Resolve(kPersonalDataPath)) && !FileExists(Resolve(kPrivateKeyPath)))) {
    return true;
  }
  if (isatty(STDIN_FILENO) != 1) {
    PrintMessage("", "you have a key pair already; --yes replaces it");
    return false;
  }
  std::fputs(
      "vsx128: your key pair will be replaced. Files sent to you under it open again only once "
      "it is put back with vsx128 key restore, from the two lines vsx128 key prints: keep them "
      "first. Replace it? (y/N) ",
      stderr);
  std::fflush(stderr);
  std::string answer;
  bool cut = false;
  ReadInputLine(CappedInput(kStandardInput, kInputLineLimit, cut), answer);
  if (answer == "y" || answer == "Y" || answer == "yes") return true;
  PrintMessage("", "your key pair was kept; nothing was changed");
  return false;
}

// The two lines that `key restore` and `book add -` read back: the user
// name as it is, for scripts, and the key.
void PrintOwnKey(const std::string& userName, const KeyBits& key) {
  PrintResult(Cp437ToUtf8(userName));
  PrintResult(KeyDigits(key));
}

// A record given to a command: NAME and KEY as its arguments gave them, or
// as standard input did, and the name as the program stores it.
struct GivenRecord {
  std::string givenName;  // UTF-8, as given: what messages name
  std::string key;
  std::string name;  // CP437, held to the rule
};

// Nothing, the refusal printed, where standard input was to give the record
// and holds no user name, or where the name breaks the rule.
std::optional<GivenRecord> ReadGivenRecord(const Invocation& invocation, std::string_view command) {
  GivenRecord given{invocation.name, invocation.key, {}};
  bool cut = false;
  const NextInputByte input = CappedInput(kStandardInput, kRecordInputLimit, cut);
  const bool read =
      !invocation.recordFromInput || ReadRecordLines(input, given.givenName, given.key);
  if (invocation.keyFromInput) ReadKeyLines(input, given.key);
  if (cut) {
    PrintMessage(kStandardInputName, "no record in the first " + std::to_string(kRecordInputLimit) +
                                         " bytes, far more than a user name and a key take; "
                                         "nothing was changed");
    return std::nullopt;
  }
  if (!read) {
    PrintMessage("", std::string(command) + " -: standard input holds no user name");
    return std::nullopt;
  }
  // Input given and not used would be lost without a word: a second
  // record piped in is refused, not dropped. A terminal is not read to its
  // end: its user sees what was typed, and would have to end it.
  const bool fromInput = invocation.recordFromInput || invocation.keyFromInput;
  if (fromInput && isatty(STDIN_FILENO) != 1 && (!OnlyBlanksLeft(input) || cut)) {
    PrintMessage(kStandardInputName,
                 (cut ? "goes on past " + std::to_string(kRecordInputLimit) + " bytes, more"
                      : std::string("holds more")) +
                     " than the one record that " + std::string(command) +
                     (invocation.recordFromInput ? " -" : " NAME -") +
                     " takes; nothing was changed. Records for the address book go in with: "
                     "vsx128 book import -");
    return std::nullopt;
  }
  Refusable<std::string> name = UserNameFromText(given.givenName);
  if (!name) {
    PrintMessage(given.givenName, name.Why());
    return std::nullopt;
  }
  given.name = std::move(*name);
  return given;
}

}  // namespace

// Names each damaged line of the book on standard error; the exit code of
// what was found.
int ReportBookDamage(std::vector<int>* slots) {
  const std::vector<BookDamage> damage = FindAddressBookDamage();
  for (const BookDamage& each : damage) {
    PrintMessage("", ShownDrivePath(Cp437ToUtf8(std::string(kAddressBookPath))) + ": " +
                         Cp437ToUtf8(BookDamageText(each)));
    if (slots != nullptr) slots->push_back(each.record);
  }
  return damage.empty() ? kExitOk : kExitDamagedBook;
}

int ShowOwnKey() {
  const ResolvedPath personalData = Resolve(kPersonalDataPath);
  if (!FileExists(personalData)) {
    PrintMessage("",
                 "you have no key pair; make one with: vsx128 key new NAME, or put back one "
                 "you had with: vsx128 key restore -");
    return kExitNoPersonalKey;
  }
  const SenderData own = ReadSenderData(personalData);
  // A user name no way in writes (a hand-edited file's) is not what
  // `key restore -` or `book add -` would take: it is named, not printed.
  if (const std::optional<NameRefusal> refusal = CheckUserName(own.userName)) {
    PrintMessage("", ShownDrivePath(Cp437ToUtf8(std::string(kPersonalDataPath))) + ": " +
                         Cp437ToUtf8(NameRefusalText(*refusal)) +
                         "; give the pair a sound one with: vsx128 key restore NAME " +
                         KeyDigits(own.publicKey) + " --yes");
    return kExitDamagedBook;
  }
  PrintOwnKey(own.userName, own.publicKey);
  return kExitOk;
}

int MakeNewKey(const Invocation& invocation) {
  const std::optional<GivenRecord> given = ReadGivenRecord(invocation, "key new");
  if (!given) return kExitBadCommandLine;
  if (!MayReplaceKeyPair(invocation.yes)) return kExitNameInUse;
  PrintOwnKey(given->name, MakeNewKeyPair(given->name));
  return kExitOk;
}

int RestoreKey(const Invocation& invocation) {
  const std::optional<GivenRecord> given = ReadGivenRecord(invocation, "key restore");
  if (!given) return kExitBadCommandLine;
  const std::string& givenName = given->givenName;
  const PublicKeyCheck key = CheckPublicKey(given->key);
  if (key.refusal) {
    PrintMessage(givenName, Cp437ToUtf8(KeyRefusalText(*key.refusal)));
    return kExitBadCommandLine;
  }
  if (!MayReplaceKeyPair(invocation.yes)) return kExitNameInUse;
  const KeyBits publicKey = *KeyFromDigits(key.digits);
  RestoreKeyPair(given->name, publicKey);
  PrintOwnKey(given->name, publicKey);
  return kExitOk;
}

int ListBook(const Invocation& invocation) {
  const AddressBookSlots book = LoadBook();
  if (invocation.names || invocation.json) {
    std::vector<int> damaged;
    const int code = ReportBookDamage(&damaged);
    if (invocation.json) {
      PrintResult(BookAsJson(book, damaged));
      return code;
    }
    // What scripts and a shell's completion read: each sound user name
    // once, as it is, in the book's order, and nothing else.
    std::vector<std::string> shown;
    for (int slot = 1; slot <= book.recordCount; ++slot) {
      if (!SoundRecord(book, slot, damaged)) continue;
      std::string name = Cp437ToUtf8(SlotName(book, slot));
      if (std::find(shown.begin(), shown.end(), name) != shown.end()) continue;
      PrintResult(name);
      shown.push_back(std::move(name));
    }
    return code;
  }
  if (book.recordCount == 0 && isatty(STDERR_FILENO) == 1) {
    // Nothing at all would look like a fault to someone at a terminal.
    PrintMessage("", "the address book is empty; add a record with: vsx128 book add NAME KEY");
  }
  for (int slot = 1; slot <= book.recordCount; ++slot) {
    // Each CP437 character is one column; a quoted name takes more.
    const std::string name = SlotName(book, slot);
    const std::string shown = QuotedName(Cp437ToUtf8(name));
    const std::size_t columns = shown.size() - Cp437ToUtf8(name).size() + name.size();
    char number[16];
    std::snprintf(number, sizeof number, "%3d  ", slot);
    PrintResult(number + shown +
                std::string(kSlotNameLength - std::min(columns, kSlotNameLength), ' ') + "  " +
                ShownKey(book, slot));
  }
  return ReportBookDamage();
}

int CheckBook() {
  const int code = ReportBookDamage();
  if (code == kExitOk) {
    const int count = CountAddressRecords();
    PrintResult("the address book is sound: " + std::to_string(count) +
                (count == 1 ? " record" : " records"));
  }
  return code;
}

int AddToBook(const Invocation& invocation) {
  const std::optional<GivenRecord> given = ReadGivenRecord(invocation, "book add");
  if (!given) return kExitBadCommandLine;
  const AddRecordResult result = AddAddressRecord(
      given->name, given->key, invocation.sameName ? SameName::kAdd : SameName::kRefuse);
  const AddWords words = WordsForAdd(result, given->givenName, AddSource::kOneRecord);
  if (words.code == kExitOk) {
    PrintResult(words.text);
  } else {
    PrintMessage(given->givenName, words.text);
  }
  return words.code;
}

int DeleteFromBook(const Invocation& invocation) {
  const AddressBookSlots book = LoadBook();
  const int slot = ChooseSlot(book, invocation.name, invocation.slot, SameKeyRecords::kSeveral);
  if (slot == 0) return kExitBadRecipient;
  if (DeleteAddressRecord(book, slot) == DeleteResult::kNoSuchRecord) {
    // Another program took it out or changed it since the book was read.
    PrintMessage(invocation.name, "the record of slot " + std::to_string(slot) +
                                      " changed while it was being deleted; nothing was deleted");
    return kExitBadRecipient;
  }
  PrintResult("deleted slot " + std::to_string(slot) + ": " + QuotedName(invocation.name));
  return kExitOk;
}

}  // namespace vsx
