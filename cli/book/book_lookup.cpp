#include "cli/book/book_lookup.h"

#include <algorithm>

#include "cli/args/nearest_word.h"
#include "cli/args/texts.h"
#include "cli/output/output.h"
#include "cp437/cp437.h"
#include "keys/data/record_rules.h"

namespace vsx {

AddressBookSlots LoadBook() {
  AddressBookSlots book;
  LoadAddressBook(book);
  return book;
}

std::vector<int> SlotsNamed(const AddressBookSlots& book, std::string_view cp437Name) {
  const std::string_view name = cp437Name.substr(0, kSlotNameLength);
  std::vector<int> slots;
  for (int slot = 1; slot <= book.recordCount; ++slot) {
    if (SlotName(book, slot) == name) slots.push_back(slot);
  }
  return slots;
}

std::string InSlots(const std::vector<int>& slots) {
  std::string list = slots.size() == 1 ? "in slot " : "in slots ";
  for (const int slot : slots) {
    if (list.back() != ' ') list += ", ";
    list += std::to_string(slot);
  }
  return list;
}

namespace {

std::string Lowered(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered;
}

}  // namespace

std::string NameHint(const AddressBookSlots& book, std::string_view cp437Name) {
  std::vector<std::string_view> names;
  // A name of a damaged book that the rule refuses (a control byte in it)
  // is never offered to be typed.
  for (int slot = 1; slot <= book.recordCount; ++slot) {
    const std::string& name = book.names[static_cast<std::size_t>(slot - 1)];
    if (!CheckUserName(name)) names.push_back(name);
  }
  std::optional<std::string_view> meant;
  const auto sameButCase = std::find_if(names.begin(), names.end(), [&](std::string_view name) {
    return Lowered(name) == Lowered(cp437Name);
  });
  if (sameButCase != names.end()) {
    meant = *sameButCase;
  } else {
    meant = NearestWord(cp437Name, names);
  }
  if (!meant) return {};
  return "; did you mean '" + Cp437ToUtf8(*meant) + "'?";
}

int ChooseSlot(const AddressBookSlots& book, const std::string& given, std::optional<int> slot,
               SameKeyRecords sameKey) {
  const std::optional<std::string> name = ProgramText(given);
  const std::vector<int> slots = name ? SlotsNamed(book, *name) : std::vector<int>{};
  if (slots.empty()) {
    PrintMessage(given, "no record of the address book has this user name" +
                            (name ? NameHint(book, *name) : std::string()));
    return 0;
  }
  if (slot) {
    if (std::find(slots.begin(), slots.end(), *slot) != slots.end()) return *slot;
    PrintMessage(given, "slot " + std::to_string(*slot) +
                            " holds no record of this user name; its records are " +
                            InSlots(slots));
    return 0;
  }
  const bool oneKey = std::all_of(slots.begin(), slots.end(), [&](int s) {
    return SlotKey(book, s) == SlotKey(book, slots.front());
  });
  if (slots.size() == 1 || (oneKey && sameKey == SameKeyRecords::kOne)) return slots.front();
  PrintMessage(given, "several records have this user name" +
                          std::string(oneKey ? "" : " with different keys") + ", " +
                          InSlots(slots) + "; choose one with --slot N");
  return 0;
}

}  // namespace vsx
