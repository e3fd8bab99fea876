/*
 * Runs the header's scan over the address book on disk, and separately words one found entry as a
 * line of text.
 */
#include "keys/data/book_check.h"

#include "dos/dos_path.h"
#include "dos/input_file.h"
#include "keys/data/address_book_file.h"

namespace vsx {

std::vector<BookDamage> FindAddressBookDamage() {
  std::optional<InputFile> book = OpenAddressBook(Resolve(kAddressBookPath));
  // A book that does not open gives the same empty list as a sound one.
  if (!book) return {};
  // Capturing `book` by reference holds because the scan finishes before this returns.
  return FindBookDamage([&book] { return book->ReadByte(); });
}

std::string BookDamageText(const BookDamage& damage) {
  std::string text =
      "line " + std::to_string(damage.line) + " (record " + std::to_string(damage.record) + "): ";
  switch (damage.kind) {
    case BookDamageKind::kBadName:
      // `name` is set for this kind alone.
      return text + NameRefusalText(*damage.name);
    // A 64-character line with one letter also lands here, reported as 64 characters.
    case BookDamageKind::kBadKey:
      return text + "the key line is not 64 digits 0 and 1 (it has " +
             std::to_string(damage.keyLength) + " characters)";
    case BookDamageKind::kMissingKey:
      return text +
             "the book ends after this user name, with no key line, so a record added after it "
             "would not read back";
    case BookDamageKind::kPastLastSlot:
      return text + "the book holds more than " + std::to_string(kBookSlots) +
             " records; this one and those after it are not listed";
    case BookDamageKind::kLineTooLong:
      return text + "the line runs past " + std::to_string(kBookLineLimit) +
             " characters; no reader reads the book past it, so a record added after it "
             "would not read back";
    case BookDamageKind::kNoFinalLineEnd:
      return text + "the book's last line has no line end";
  }
  return text;
}

}  // namespace vsx
