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

// No door writes a line of the book longer than a key's 64 digits. A reader
// that meets a line longer than this stops reading the book there (the
// line's start included), so that a book of gigabytes without a line end
// costs what a small one does. The delete rewrite alone copies every line
// whole.
inline constexpr std::size_t kBookLineLimit = 1024;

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
