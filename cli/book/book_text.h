// The address book as text for moving it to another machine: what
// `book export` writes and `book import` reads back. Two forms: the
// two-line records (a user name on one line, its key on the next, UTF-8),
// or the JSON array of `book --json`.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/refusable.h"
#include "keys/data/address_book_file.h"

namespace vsx {

// One record as the text gives it: both UTF-8, not yet held to the rules.
struct TextRecord {
  std::string name;
  std::string key;
  int line = 0;  // where the record starts, for a message
};

// The key of a slot as the book holds it, without the blanks that fill a
// short one (UTF-8).
std::string ShownKey(const AddressBookSlots& book, int slot);

// Whether a record of `book` is fit for what scripts read: its name and
// key as the rules of every way in admit them, and its slot not among
// `damaged` (those a check of the book's lines found damaged, such as a
// name that the slot holds cut short).
bool SoundRecord(const AddressBookSlots& book, int slot, const std::vector<int>& damaged);

// The two-line records of `book` (name, then key, each ending in a line
// feed) or its JSON, as `book --json` prints it. The names are as they are;
// a record that is not sound is left out, so that an import never takes it.
std::string BookAsLines(const AddressBookSlots& book, const std::vector<int>& damaged = {});
std::string BookAsJson(const AddressBookSlots& book, const std::vector<int>& damaged = {});

// The records of either form; the JSON form is the one that begins with
// '[' and then '{' or ']', unless its first line is followed by a key or
// part of one, as the first name of two-line records that begins so is.
// A key may be spread over lines of digits and blanks, as `book add -`
// takes it, until it has 64 digits. Blank lines between two-line records,
// a CR before a line end, and members of a JSON record other than "name"
// and "key" (its slot) are passed over; a member given twice in a record
// is refused. Text that is neither is refused with a one-line reason
// naming the line.
Refusable<std::vector<TextRecord>> ParseBookText(std::string_view text);

}  // namespace vsx
