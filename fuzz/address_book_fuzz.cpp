// Loads arbitrary bytes as an address book, then deletes one record from
// them. Beyond not crashing: the loader stays inside its tables, slots past
// the last record stay blank, the listed record of slot k is found again as
// record k of the same bytes, and the rewrite without record k loads as the
// same records with k taken out.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "keys/data/address_book_file.h"

namespace {

vsx::AddressBookSlots before;
vsx::AddressBookSlots after;

void CheckTables(const vsx::AddressBookSlots& slots) {
  if (slots.recordCount < 0 || slots.recordCount > vsx::kBookSlots) std::abort();
  for (int i = 0; i < vsx::kBookSlots; ++i) {
    if (slots.names[i].size() > vsx::kSlotNameLength) std::abort();
    if (i >= slots.recordCount) {
      if (slots.names[i] != std::string(vsx::kSlotNameLength, ' ')) std::abort();
      for (const char c : slots.keys[i]) {
        if (c != ' ') std::abort();
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the record to delete, 0 to 255.
  const int number = data[0];
  const std::span<const std::uint8_t> book(data + 1, size - 1);
  vsx::ParseAddressBookBytes(book, before);
  CheckTables(before);
  // The delete never takes out a record past the slot tables, which no
  // listed row names; the rewrite itself counts every record of the book.
  if (number > vsx::kBookSlots) return 0;

  if (const std::optional<vsx::ListedRecord> listed = vsx::ListedRecordAt(before, number)) {
    if (vsx::FindListedRecord(vsx::BytesReader{book}, *listed) != number) std::abort();
  } else if (number >= 1 && number <= before.recordCount) {
    std::abort();
  }

  std::string rewritten;
  const bool matched = vsx::CopyBookWithout(vsx::BytesReader{book}, number,
                                            [&](std::string_view line) { rewritten += line; });
  if (matched != (number >= 1 && number <= before.recordCount)) std::abort();
  if (!matched) return 0;
  vsx::ParseAddressBookBytes(
      {reinterpret_cast<const std::uint8_t*>(rewritten.data()), rewritten.size()}, after);
  CheckTables(after);
  // A full table may gain the 201st record in its last slot.
  const bool full = before.recordCount == vsx::kBookSlots;
  if (after.recordCount != before.recordCount - 1 &&
      !(full && after.recordCount == before.recordCount)) {
    std::abort();
  }
  for (int i = 0; i < before.recordCount - 1; ++i) {
    const int from = i + 1 < number ? i : i + 1;
    if (after.names[i] != before.names[from] || after.keys[i] != before.keys[from]) std::abort();
  }
  return 0;
}
