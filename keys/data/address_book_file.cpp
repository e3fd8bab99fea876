#include "keys/data/address_book_file.h"

#include "dos/file_operations.h"
#include "dos/input_file.h"
#include "dos/output_file.h"
#include "dos/dos_path.h"

namespace vsx {

AddressBookSlots PickerSlots;

void ClearSlots(AddressBookSlots& slots) {
  for (std::string& name : slots.names) name.assign(kSlotNameLength, ' ');
  for (auto& key : slots.keys) key.fill(' ');
  slots.recordCount = 0;
}

void ParseAddressBookBytes(std::span<const std::uint8_t> bytes, AddressBookSlots& slots) {
  ParseAddressBook(BytesReader{bytes}, slots);
}

void LoadAddressBook() {
  if (!FileExists(kAddressBookPath)) {
    ClearSlots(PickerSlots);
    return;
  }
  InputFile file = InputFile::Open(kAddressBookPath);
  ParseAddressBook([&file] { return file.ReadByte(); }, PickerSlots);
}

void AppendAddressRecord(std::string_view name, std::string_view key) {
  std::string record(name);
  record += "\r\n";
  record += key;
  record += "\r\n";
  AppendToFile(kAddressBookPath, record);
}

DeleteResult DeleteAddressRecord(int number) {
  // Records past the slot tables are never listed, so no number names them.
  if (number < 1 || number > kBookSlots || !FileExists(kAddressBookPath)) {
    return DeleteResult::kNoSuchRecord;
  }
  CheckReplaceable(kAddressBookPath);
  InputFile book = InputFile::Open(kAddressBookPath);
  OutputFile rewrite = OutputFile::Create(kAddressBookPath);
  const bool matched = CopyBookWithout([&book] { return book.ReadByte(); }, number,
                                       [&rewrite](std::string_view line) { rewrite.Write(line); });
  // With nothing taken out the book stays as it is; the unnamed rewrite
  // goes when `rewrite` does.
  if (!matched) return DeleteResult::kNoSuchRecord;
  rewrite.Commit(NameRule::kReplace);
  return DeleteResult::kDeleted;
}

}  // namespace vsx
