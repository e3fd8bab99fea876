// The full-screen list in which the user chooses one record of the address
// book, 19 to a page.
#pragma once

#include <string>
#include <string_view>

#include "keys/data/address_book_file.h"

namespace vsx {

// Runs the picker with the caller's texts (CP437; title and prompt are
// padded to 80 columns; an empty footer draws none). Returns the selected
// slot number (1 upward; it may name an empty slot), or 0 when cancelled.
// The slots stay loaded for the caller until the picker runs again.
int RecordPicker(std::string_view title, std::string_view prompt, std::string_view footer);

// Whether a loaded slot holds a record (slots above 200 never do). A record
// whose name is blank still counts.
bool PickerSlotHoldsRecord(int slot);
// The name of a loaded slot as read, at most 20 characters (20 blanks for
// an empty slot or one above 200).
std::string PickerSlotName(int slot);
// The 64 key characters of a loaded slot (blanks where none were loaded).
std::string PickerSlotKey(int slot);
// All the slots the picker loaded, for a command that changes the book.
const AddressBookSlots& PickerSlots();

}  // namespace vsx
