// Finding the damage in an address book that an earlier version, another
// program or a hand edit left: the records that no door of this version
// would have written. The loader reads such a book as it always has; this
// only says where it differs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "keys/data/book_slots.h"
#include "keys/data/record_rules.h"
#include "keys/data/text_lines.h"

namespace vsx {

enum class BookDamageKind {
  kBadName,         // a name line the rule of record_rules.h refuses
  kBadKey,          // a key line that is not exactly 64 digits 0 and 1
  kMissingKey,      // the book ends after a name line (an odd number of lines)
  kPastLastSlot,    // records beyond the 200th, which no list shows
  kNoFinalLineEnd,  // the last line ends without a line end (a hand edit, a cut)
  kLineTooLong,     // a line past kBookLineLimit, where every reader stops
};

struct BookDamage {
  BookDamageKind kind;
  std::size_t line;                 // 1-based line of the book
  int record;                       // 1-based, as the loader counts records
  std::optional<NameRefusal> name;  // for kBadName
  std::size_t keyLength = 0;        // characters of the key line, for kBadKey
};

// Reads a line whole without holding it: its length, its first 21 bytes,
// the first byte the name rule refuses, and whether it is all digits.
struct LineSurvey {
  std::string head;
  std::size_t length = 0;
  bool allDigits = true;  // every byte 0 or 1
  void Take(std::uint8_t b) {
    if (head.size() <= kUserNameMaxLength) head.push_back(static_cast<char>(b));
    if (!UserNameByteAllowed(b) && !refused) {
      refused = b;
      refusedAt = length + 1;
    }
    if (b != '0' && b != '1') allDigits = false;
    ++length;
  }
  std::optional<std::uint8_t> refused;
  std::size_t refusedAt = 0;
};

// The damage of the book whose bytes `next()` gives (a byte, or -1 at its
// end), in the order of its lines; none for a sound book.
template <typename NextByte>
std::vector<BookDamage> FindBookDamage(NextByte next) {
  std::vector<BookDamage> damage;
  // The last byte of the book, once its end was read.
  int last = -1;
  bool ended = false;
  const auto tracked = [&] {
    const int b = next();
    if (b < 0) {
      ended = true;
    } else {
      last = b;
    }
    return b;
  };
  LineSource<decltype(tracked)> source(tracked, LineSource<decltype(tracked)>::kNoLimit,
                                       kBookLineLimit);
  std::size_t line = 0;
  int record = 1;
  for (; !source.AtEnd(); ++record) {
    if (record == kBookSlots + 1) {
      // What follows is never shown: it is not read either.
      damage.push_back({BookDamageKind::kPastLastSlot, line + 1, record, std::nullopt});
      break;
    }
    LineSurvey name;
    source.ReadLineBytes([&](std::uint8_t b) { name.Take(b); });
    ++line;
    if (source.StoppedAtLongLine()) {
      damage.push_back({BookDamageKind::kLineTooLong, line, record, std::nullopt});
      break;
    }
    std::optional<NameRefusal> refusal;
    if (name.refused) {
      refusal = NameRefusal{NameFault::kRefusedByte, name.length, *name.refused, name.refusedAt};
    } else {
      refusal = CheckUserName(name.head);
      // Only the head is kept: a longer name's length is the line's.
      if (refusal && refusal->fault == NameFault::kTooLong) refusal->length = name.length;
    }
    if (refusal) damage.push_back({BookDamageKind::kBadName, line, record, refusal});
    if (source.AtEnd()) {
      damage.push_back({BookDamageKind::kMissingKey, line, record, std::nullopt});
      break;
    }
    LineSurvey key;
    source.ReadLineBytes([&](std::uint8_t b) { key.Take(b); });
    ++line;
    if (source.StoppedAtLongLine()) {
      damage.push_back({BookDamageKind::kLineTooLong, line, record, std::nullopt});
      break;
    }
    if (!key.allDigits || key.length != kKeyCells) {
      damage.push_back({BookDamageKind::kBadKey, line, record, std::nullopt, key.length});
    }
  }
  if (ended && last >= 0 && last != '\n' && last != '\r') {
    const int lastRecord = line % 2 == 0 ? record - 1 : record;
    damage.push_back({BookDamageKind::kNoFinalLineEnd, line, lastRecord, std::nullopt});
  }
  return damage;
}

// The damage of the book c:\vsx10\records.dat; none when it is missing.
std::vector<BookDamage> FindAddressBookDamage();

// One line for `damage` (CP437): "line 7 (record 4): ...".
std::string BookDamageText(const BookDamage& damage);

}  // namespace vsx
