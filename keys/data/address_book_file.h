// The address book: two lines per record (user name, public key), each
// ended with CR LF, in the order the records were added.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "dos/input_file.h"
#include "dos/resolved_path.h"
#include "keys/bits/key_bits.h"
#include "keys/data/book_slots.h"
#include "keys/data/text_lines.h"

namespace vsx {

inline constexpr std::string_view kAddressBookPath = "c:\\vsx10\\records.dat";

// Reads one record from `source`, which is not at its end, as the loader
// lists it: the first 20 characters of the name line, and the first 64 of
// the key line with blanks after a shorter one. The rest of each line is
// passed over.
template <typename NextByte>
void ReadListedRecord(LineSource<NextByte>& source, std::string& name,
                      std::array<char, kKeyCells>& key) {
  name = source.ReadLine(kSlotNameLength);
  key.fill(' ');
  std::size_t filled = 0;
  source.ReadLineBytes([&](std::uint8_t b) {
    if (filled < key.size()) key[filled++] = static_cast<char>(b);
  });
}

// Slot `slot`'s user name and its 64 key characters; a slot outside the
// tables is an empty one.
std::string SlotName(const AddressBookSlots& slots, int slot);
std::string SlotKey(const AddressBookSlots& slots, int slot);

// Fills `slots` from the book's bytes: while the input is not at its end,
// a name line and then a key line make one record. Records after the 200th
// are not loaded.
template <typename NextByte>
void ParseAddressBook(NextByte next, AddressBookSlots& slots) {
  ClearSlots(slots);
  LineSource<NextByte> source(next, LineSource<NextByte>::kNoLimit, kBookLineLimit);
  while (slots.recordCount < kBookSlots && !source.AtEnd()) {
    ReadListedRecord(source, slots.names[slots.recordCount], slots.keys[slots.recordCount]);
    ++slots.recordCount;
  }
}

// A record as a list showed it: its name and key as loaded, and which of
// the records that were listed alike it is (1 for the first of them).
struct ListedRecord {
  std::string name;
  std::array<char, kKeyCells> key{};
  int alike = 1;
};

// The record of slot `slot` in `slots`, or nothing for a slot without one.
std::optional<ListedRecord> ListedRecordAt(const AddressBookSlots& slots, int slot);

// The number (1-based, counted as the loader counts records, past the 200th
// too) of the record of the book's bytes that is `record`: the
// `record.alike`-th record that reads as its name and key. 0 when there is
// none, as after another program took it out.
template <typename NextByte>
int FindListedRecord(NextByte next, const ListedRecord& record) {
  LineSource<NextByte> source(next, LineSource<NextByte>::kNoLimit, kBookLineLimit);
  std::string name;
  std::array<char, kKeyCells> key;
  int alike = 0;
  for (int number = 1; !source.AtEnd(); ++number) {
    ReadListedRecord(source, name, key);
    if (name == record.name && key == record.key && ++alike == record.alike) return number;
  }
  return 0;
}

void ParseAddressBookBytes(std::span<const std::uint8_t> bytes, AddressBookSlots& slots);

// The delete rewrite over bytes: hands every line of the book but the two of
// record `number` to `write`, whole and ended with CR LF, in pieces of at
// most a few KiB, so that no line is held whole however long it is.
// Records are counted as the loader counts them; a name line at the very
// end gets an empty key line. Returns whether a record was taken out.
template <typename NextByte, typename Write>
bool CopyBookWithout(NextByte next, int number, Write&& write) {
  constexpr std::size_t kPiece = 4096;
  LineSource<NextByte> source(next);
  bool matched = false;
  std::string piece;
  const auto flush = [&] {
    if (!piece.empty()) write(std::string_view(piece));
    piece.clear();
  };
  for (int counter = 1; !source.AtEnd(); ++counter) {
    const bool keep = counter != number;
    if (!keep) matched = true;
    for (int half = 0; half < 2; ++half) {  // name line, key line
      source.ReadLineBytes([&](std::uint8_t b) {
        if (!keep) return;
        piece.push_back(static_cast<char>(b));
        if (piece.size() == kPiece) flush();
      });
      if (keep) piece += "\r\n";
    }
  }
  flush();
  return matched;
}

// The book at `book` open for reading, or nothing where no book is there
// yet (nothing has the name, or a link that leads nowhere does). A name
// held by something other than a file (a folder, a pipe, a device) is
// run-time error 5, and a pipe is never waited on: such a book is never
// taken for an empty one.
std::optional<InputFile> OpenAddressBook(const ResolvedPath& book);

// Loads the book into `slots`. A book that does not exist yet is an empty
// book.
void LoadAddressBook(AddressBookSlots& slots);

// The two commands that write the book, with no screen: Add a record and
// Delete a record call these, and so does the command line. A failed file
// operation is a run-time error (thrown) that leaves the book as it was.

// Adds one record (the name, then the key, each as given) at the book's
// end by replacing the book whole, creating it if it is missing, so that a
// stop never leaves half a record. A book that is no file (a pipe, a device) is not opened
// for writing and is run-time error 5.
void AppendAddressRecord(std::string_view name, std::string_view key);

// Rewrites the book without the record that a list showed in slot `slot` of
// `seen` (the picker's tables, or any loaded the same way). The book is read
// again first, and the record that reads as that slot's name and key, as the
// same one of those alike, is taken out, wherever another program's change
// moved it; when it is no longer there, or the slot holds no record, the
// book stays as it is and a missing book stays missing. Every other line is
// copied whole, in order, with CR LF. The new book replaces the old in one
// step, with the old book's permission bits; a read-only book is not
// replaced (run-time error 5). A book that is a link stays one: the file it
// leads to is rewritten in its own folder, as Add rewrites it.
enum class DeleteResult { kDeleted, kNoSuchRecord };
DeleteResult DeleteAddressRecord(const AddressBookSlots& seen, int slot);

// Both writers of the book hold the drive lock (dos/drive_lock.h) from their
// reading to their last step, so that a record added while another program
// deletes one is never lost.

}  // namespace vsx
