// vsx128 key, book, book add, book delete: the user's own key and the
// address book, read and changed through the same file layer as the menus.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "app/cli/exit_codes.h"
#include "app/cli/json.h"
#include "app/cli/output.h"
#include "app/cli/subcommands.h"
#include "app/cli/texts.h"
#include "dos/cp437.h"
#include "dos/dos_path.h"
#include "keys/data/address_book_file.h"
#include "keys/data/personal_data_file.h"

namespace vsx {
namespace {

constexpr std::size_t kKeyDigits = 64;
// More than any name and pasted key; input beyond it is not a record.
constexpr std::size_t kInputLineLimit = 4096;

bool IsBlankOrLineBreak(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A key as it was pasted, with the blanks and line breaks that copying it
// off a screen or a message brings along taken out.
std::string WithoutBlanks(std::string_view pasted) {
  std::string key;
  for (const char c : pasted) {
    if (!IsBlankOrLineBreak(c)) key.push_back(c);
  }
  return key;
}

bool IsKeyDigits(std::string_view key) {
  if (key.size() != kKeyDigits) return false;
  for (const char c : key) {
    if (c != '0' && c != '1') return false;
  }
  return true;
}

// One line of standard input without its line end; false at its end.
bool ReadInputLine(std::string& line) {
  line.clear();
  for (int c = std::getchar(); c != EOF; c = std::getchar()) {
    if (c == '\n') return true;
    if (line.size() < kInputLineLimit) line.push_back(static_cast<char>(c));
  }
  return !line.empty();
}

// `book add -`: the user name on the first line, the key on the next (or
// spread over the next few, as a pasted key may be). Reading stops once the
// key is complete, so that a terminal needs no end of input.
bool ReadRecordFromInput(std::string& name, std::string& key) {
  if (!ReadInputLine(name)) return false;
  if (!name.empty() && name.back() == '\r') name.pop_back();
  std::string line;
  while (WithoutBlanks(key).size() < kKeyDigits && ReadInputLine(line)) key += line;
  return true;
}

// The book's records as the record picker loads them.
const AddressBookSlots& LoadedBook() {
  LoadAddressBook();
  return PickerSlots;
}

std::string SlotName(const AddressBookSlots& book, int index) {
  return Cp437ToUtf8(book.names[static_cast<std::size_t>(index)]);
}

std::string SlotKey(const AddressBookSlots& book, int index) {
  const auto& key = book.keys[static_cast<std::size_t>(index)];
  std::string_view digits(key.data(), key.size());
  while (!digits.empty() && digits.back() == ' ') digits.remove_suffix(1);
  return Cp437ToUtf8(digits);
}

// The name as a record holds it: the loader keeps 20 characters.
std::string AsRecordName(const std::string& cp437) {
  return cp437.substr(0, kSlotNameLength);
}

}  // namespace

int ShowOwnKey() {
  if (!FileExists(kPersonalDataPath)) {
    PrintMessage("", "you have no key pair yet; make one with: vsx128 key new NAME");
    return kExitNoPersonalKey;
  }
  const SenderData own = ReadSenderData();
  PrintResult(Cp437ToUtf8(own.userName));
  PrintResult(KeyDigits(own.publicKey));
  return kExitOk;
}

int ListBook(const Invocation& invocation) {
  const AddressBookSlots& book = LoadedBook();
  if (invocation.json) {
    std::string json = "[";
    for (int i = 0; i < book.recordCount; ++i) {
      json += i == 0 ? "\n" : ",\n";
      json += "  {\"slot\": " + std::to_string(i + 1) +
              ", \"name\": " + JsonString(SlotName(book, i)) +
              ", \"key\": " + JsonString(SlotKey(book, i)) + "}";
    }
    json += book.recordCount == 0 ? "]" : "\n]";
    PrintResult(json);
    return kExitOk;
  }
  for (int i = 0; i < book.recordCount; ++i) {
    std::string name = book.names[static_cast<std::size_t>(i)];
    name.resize(kSlotNameLength, ' ');
    char slot[16];
    std::snprintf(slot, sizeof slot, "%3d  ", i + 1);
    PrintResult(slot + Cp437ToUtf8(name) + "  " + SlotKey(book, i));
  }
  return kExitOk;
}

int AddToBook(const Invocation& invocation) {
  std::string givenName = invocation.name;
  std::string givenKey = invocation.key;
  if (invocation.keyFromInput && !ReadRecordFromInput(givenName, givenKey)) {
    PrintMessage("", "book add -: standard input holds no user name");
    return kExitBadCommandLine;
  }
  const std::optional<std::string> name = ProgramText(givenName);
  if (!name) {
    PrintMessage(givenName, "the user name holds a character the program cannot store");
    return kExitBadCommandLine;
  }
  const std::string key = WithoutBlanks(givenKey);
  if (!IsKeyDigits(key)) {
    PrintMessage(
        givenName,
        "the key must be 64 digits 0 and 1; this one has " + std::to_string(key.size()) +
            " characters" +
            (key.find_first_not_of("01") == std::string::npos ? "" : ", not all of them 0 or 1"));
    return kExitBadRecipient;
  }
  AppendAddressRecord(*name, key);
  PrintResult("added " + givenName);
  return kExitOk;
}

int DeleteFromBook(const Invocation& invocation) {
  const std::optional<std::string> name = ProgramText(invocation.name);
  if (!name) {
    PrintMessage(invocation.name, "no record has this user name");
    return kExitBadRecipient;
  }
  const AddressBookSlots& book = LoadedBook();
  const std::string recordName = AsRecordName(*name);
  std::vector<int> slots;
  for (int i = 0; i < book.recordCount; ++i) {
    if (book.names[static_cast<std::size_t>(i)] == recordName) slots.push_back(i + 1);
  }
  int slot = 0;
  if (invocation.slot) {
    for (const int s : slots) {
      if (s == *invocation.slot) slot = s;
    }
    if (slot == 0) {
      PrintMessage(invocation.name, "slot " + std::to_string(*invocation.slot) +
                                        " holds no record of this user name");
      return kExitBadRecipient;
    }
  } else if (slots.empty()) {
    PrintMessage(invocation.name, "no record has this user name");
    return kExitBadRecipient;
  } else if (slots.size() > 1) {
    std::string list;
    for (const int s : slots) list += (list.empty() ? "" : ", ") + std::to_string(s);
    PrintMessage(invocation.name, "several records have this user name, in slots " + list +
                                      "; choose one with --slot N");
    return kExitBadRecipient;
  } else {
    slot = slots.front();
  }
  DeleteAddressRecord(slot);
  PrintResult("deleted slot " + std::to_string(slot) + ": " + invocation.name);
  return kExitOk;
}

}  // namespace vsx
