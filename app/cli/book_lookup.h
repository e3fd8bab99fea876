// Finding records of the address book by user name, as the command line
// names them where the menus show a list to pick from.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "keys/data/address_book_file.h"

namespace vsx {

// The book as the record picker loads it (its first 200 records).
AddressBookSlots LoadBook();

// The slots (1-based) whose record has the user name `cp437Name`, compared
// as the loader keeps names: their first 20 characters.
std::vector<int> SlotsNamed(const AddressBookSlots& book, std::string_view cp437Name);

// "2, 5" for a message.
std::string SlotList(const std::vector<int>& slots);

}  // namespace vsx
