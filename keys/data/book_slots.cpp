/*
 * Blanks the slot tables; ParseAddressBook does this first, so no earlier record lingers.
 */
#include "keys/data/book_slots.h"

namespace vsx {

void ClearSlots(AddressBookSlots& slots) {
  for (std::string& name : slots.names) name.assign(kSlotNameLength, ' ');
  for (auto& key : slots.keys) key.fill(' ');
  slots.recordCount = 0;
}

}  // namespace vsx
