/*
 * Loads the address book and finds its records by user name, with slots counted from 1.
 */
#include "app/cli/book_lookup.h"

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
  // Two records of one name give two slots, in ascending order; no match gives an empty list.
  return slots;
}

std::string SlotList(const std::vector<int>& slots) {
  std::string list;
  for (const int slot : slots) {
    if (!list.empty()) list += ", ";
    list += std::to_string(slot);
  }
  // No slots give an empty text.
  return list;
}

}  // namespace vsx
