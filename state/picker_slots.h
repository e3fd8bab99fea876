// The record picker's slot tables: the address book as the picker holds it.
// Filled by the address book loader, read by the picker and the commands
// that use it.
#pragma once

#include <array>
#include <cstddef>
#include <string>

namespace vsx {

inline constexpr int kBookSlots = 200;
inline constexpr std::size_t kSlotNameLength = 20;
inline constexpr std::size_t kSlotKeyLength = 64;

// Slot n (1-based) is element n - 1. Slots that no record fills have a name
// of 20 blanks and a blank key; a record's name is its first 20 characters
// as they stand (an empty name stays empty), its key the first 64
// characters of its key line with blanks after a shorter one.
struct AddressBookSlots {
  std::array<std::string, kBookSlots> names;
  std::array<std::array<char, kSlotKeyLength>, kBookSlots> keys;
  // Records loaded, at most 200; slots 1 to recordCount hold records.
  int recordCount = 0;
};

extern AddressBookSlots PickerSlots;

// Every slot empty, no record loaded.
void ClearSlots(AddressBookSlots& slots);

}  // namespace vsx
