// The address book as a list shows it: up to 200 slots of a name and a key.
// Whoever lists the book owns the record it is loaded into.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "keys/bits/key_bits.h"

namespace vsx {

inline constexpr int kBookSlots = 200;
inline constexpr std::size_t kSlotNameLength = 20;

// Slot n (1-based) is element n - 1. Slots that no record fills have a name
// of 20 blanks and a blank key; a record's name is its first 20 characters
// as they stand (an empty name stays empty), its key the first 64
// characters of its key line with blanks after a shorter one.
struct AddressBookSlots {
  std::array<std::string, kBookSlots> names;
  std::array<std::array<char, kKeyCells>, kBookSlots> keys;
  // Records loaded, at most 200; slots 1 to recordCount hold records.
  int recordCount = 0;
};

// Every slot empty, no record loaded.
void ClearSlots(AddressBookSlots& slots);

}  // namespace vsx
