/*
 * Defines the shared slot tables and resets a table to blanks without records.
 */
#include "state/picker_slots.h"

namespace vsx {

AddressBookSlots PickerSlots;

void ClearSlots(AddressBookSlots& slots) {
  for (std::string& name : slots.names) name.assign(kSlotNameLength, ' ');
  for (auto& key : slots.keys) key.fill(' ');
  slots.recordCount = 0;
}

}  // namespace vsx
