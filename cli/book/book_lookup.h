// Finding records of the address book by user name, as the command line
// names them where the menus show a list to pick from.
#pragma once

#include <optional>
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

// "in slot 2" or "in slots 2, 5", for a message.
std::string InSlots(const std::vector<int>& slots);

// For a name that no record has: the user name of the book that differs
// only in case, or else by one or two letters, as a hint ("; did you mean
// 'Alice'?", UTF-8), or nothing.
std::string NameHint(const AddressBookSlots& book, std::string_view cp437Name);

// Records of one user name with one key name one person.
enum class SameKeyRecords { kSeveral, kOne };

// The slot that `given` (UTF-8) and `--slot`, if given, choose: the record
// of that name in that slot, or the one record of that name. Where none or
// several match, prints why and returns 0.
int ChooseSlot(const AddressBookSlots& book, const std::string& given, std::optional<int> slot,
               SameKeyRecords sameKey);

}  // namespace vsx
