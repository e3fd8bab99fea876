/*
 * Turns the book on disk into slots and writes changes back by replacing the whole file. A delete
 * does not trust the slot number: it carries the listed record's content to a fresh reading of the
 * book, made under the drive lock.
 */
#include "keys/data/address_book_file.h"

#include "dos/dos_path.h"
#include "dos/drive_lock.h"
#include "dos/file_operations.h"
#include "dos/input_file.h"
#include "dos/output_file.h"

namespace vsx {

// Counts equal records up to and including this slot: if slots 2, 5 and 7 are alike, slot 5 gives
// alike = 2.
std::optional<ListedRecord> ListedRecordAt(const AddressBookSlots& slots, int slot) {
  if (slot < 1 || slot > slots.recordCount) return std::nullopt;
  ListedRecord record;
  const auto at = static_cast<std::size_t>(slot - 1);
  record.name = slots.names[at];
  record.key = slots.keys[at];
  record.alike = 0;
  for (std::size_t i = 0; i <= at; ++i) {
    if (slots.names[i] == record.name && slots.keys[i] == record.key) ++record.alike;
  }
  return record;
}

// The bound is the table size, not recordCount; slot 0 or 201 gives 20 blanks.
std::string SlotName(const AddressBookSlots& slots, int slot) {
  if (slot < 1 || slot > kBookSlots) return std::string(kSlotNameLength, ' ');
  return slots.names[static_cast<std::size_t>(slot - 1)];
}

std::string SlotKey(const AddressBookSlots& slots, int slot) {
  if (slot < 1 || slot > kBookSlots) return std::string(kKeyCells, ' ');
  const auto& key = slots.keys[static_cast<std::size_t>(slot - 1)];
  return std::string(key.begin(), key.end());
}

void ParseAddressBookBytes(std::span<const std::uint8_t> bytes, AddressBookSlots& slots) {
  ParseAddressBook(BytesReader{bytes}, slots);
}

std::optional<InputFile> OpenAddressBook(const ResolvedPath& book) {
  if (!NameLeadsSomewhere(book)) return std::nullopt;
  return InputFile::Open(book);
}

void LoadAddressBook(AddressBookSlots& slots) {
  std::optional<InputFile> file = OpenAddressBook(Resolve(kAddressBookPath));
  if (!file) {
    ClearSlots(slots);
    return;
  }
  ParseAddressBook([&file] { return file->ReadByte(); }, slots);
}

// Neither argument may contain a line break, since readers pair lines into records.
void AppendAddressRecord(std::string_view name, std::string_view key) {
  std::string record(name);
  record += "\r\n";
  record += key;
  record += "\r\n";
  const ResolvedPath book = Resolve(kAddressBookPath);
  const DriveLock lock(book);
  RewriteAppending(book, record, "\r\n");
}

DeleteResult DeleteAddressRecord(const AddressBookSlots& seen, int slot) {
  const std::optional<ListedRecord> record = ListedRecordAt(seen, slot);
  if (!record) return DeleteResult::kNoSuchRecord;
  // A missing book has nothing to take out, and no lock is needed to say so.
  const ResolvedPath path = Resolve(kAddressBookPath);
  if (!NameLeadsSomewhere(path)) return DeleteResult::kNoSuchRecord;
  const DriveLock lock(path);
  // The book is rewritten where a link at its name leads, and is found
  // once: the file read is the file replaced.
  const ResolvedPath where = FollowLinks(path);
  if (!NameLeadsSomewhere(where)) return DeleteResult::kNoSuchRecord;
  // A folder or a pipe at the book's name is refused here, before it is read.
  CheckReplaceable(where);
  InputFile book = InputFile::Open(where);
  const auto next = [&book] { return book.ReadByte(); };
  // The search ends before any replacement is created, so a record that is gone leaves the book
  // untouched.
  const int number = FindListedRecord(next, *record);
  if (number == 0) return DeleteResult::kNoSuchRecord;
  // The search has consumed bytes from the same file that the copy reads, so the copy must start
  // again at the first byte.
  book.Rewind();
  OutputFile rewrite = OutputFile::CreateReplacement(where, 0600);
  CopyBookWithout(next, number, [&rewrite](std::string_view piece) { rewrite.Write(piece); });
  // Until this step the old book stands, so a failure while copying does not lose it.
  rewrite.Commit(NameRule::kReplace);
  return DeleteResult::kDeleted;
}

}  // namespace vsx
