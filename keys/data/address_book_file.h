// The address book: two lines per record (user name, public key), each
// ended with CR LF, in the order the records were added.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "keys/data/text_lines.h"

namespace vsx {

inline constexpr std::string_view kAddressBookPath = "c:\\vsx10\\records.dat";
// The rewrite of the book is made as an unnamed file in the book's folder
// that replaces the book in one step, so nothing is ever left under this
// name; it is kept so that checks can say so.
inline constexpr std::string_view kAddressBookRewritePath = "c:\\vsx10\\temprec.dat";

inline constexpr int kBookSlots = 200;
inline constexpr std::size_t kSlotNameLength = 20;
inline constexpr std::size_t kSlotKeyLength = 64;

// The book as the record picker holds it. Slot n (1-based) is element
// n - 1. Slots that no record fills have a name of 20 blanks and a blank
// key; a record's name is its first 20 characters as they stand (an empty
// name stays empty), its key the first 64 characters of its key line with
// blanks after a shorter one.
struct AddressBookSlots {
  std::array<std::string, kBookSlots> names;
  std::array<std::array<char, kSlotKeyLength>, kBookSlots> keys;
  // Records loaded, at most 200; slots 1 to recordCount hold records.
  int recordCount = 0;
};

// The picker's tables, filled by `LoadAddressBook`.
extern AddressBookSlots PickerSlots;

void ClearSlots(AddressBookSlots& slots);

// Fills `slots` from the book's bytes: while the input is not at its end,
// a name line and then a key line make one record. Records after the 200th
// are not loaded.
template <typename NextByte>
void ParseAddressBook(NextByte next, AddressBookSlots& slots) {
  ClearSlots(slots);
  LineSource<NextByte> source(next);
  while (slots.recordCount < kBookSlots && !source.AtEnd()) {
    std::string& name = slots.names[slots.recordCount];
    name = source.ReadLine(kSlotNameLength);
    std::array<char, kSlotKeyLength>& key = slots.keys[slots.recordCount];
    std::size_t filled = 0;
    source.ReadLineBytes([&](std::uint8_t b) {
      if (filled < key.size()) key[filled++] = static_cast<char>(b);
    });
    ++slots.recordCount;
  }
}

void ParseAddressBookBytes(std::span<const std::uint8_t> bytes, AddressBookSlots& slots);

// The delete rewrite over bytes: hands every line of the book but the two of
// record `number` to `write`, whole and ended with CR LF. Records are
// counted as the loader counts them; a name line at the very end gets an
// empty key line. Returns whether a record was taken out.
template <typename NextByte, typename Write>
bool CopyBookWithout(NextByte next, int number, Write&& write) {
  LineSource<NextByte> source(next);
  bool matched = false;
  std::string line;
  for (int counter = 1; !source.AtEnd(); ++counter) {
    const bool keep = counter != number;
    if (!keep) matched = true;
    for (int half = 0; half < 2; ++half) {  // name line, key line
      line.clear();
      source.ReadLineBytes([&](std::uint8_t b) { line.push_back(static_cast<char>(b)); });
      if (!keep) continue;
      line += "\r\n";
      write(std::string_view(line));
    }
  }
  return matched;
}

// Loads the book into `PickerSlots`. A book that does not exist yet is an
// empty book.
void LoadAddressBook();

// The two commands that write the book, with no screen: Add a record and
// Delete a record call these, and so does the command line. A failed file
// operation is a run-time error (thrown) that leaves the book as it was.

// Appends one record (the name, then the key, each as given) with a single
// write, creating the book if it is missing, so that a stop never leaves
// half a record.
void AppendAddressRecord(std::string_view name, std::string_view key);

// Rewrites the book without record `number` (1-based, counted as the loader
// counts records); every other line is copied whole, in order, with CR LF.
// A number that matches no listed record (past the end, or past the 200
// slots) leaves the book as it is, and a missing book stays missing. The new
// book replaces the old in one step; a read-only book is not replaced
// (run-time error 5).
enum class DeleteResult { kDeleted, kNoSuchRecord };
DeleteResult DeleteAddressRecord(int number);

}  // namespace vsx
