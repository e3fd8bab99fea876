/*
 * Turns sound records of the book into text, and such text back into records. The writers walk the
 * slots from 1 to the record count, pass over unsound ones and convert names and keys from code
 * page 437 to UTF-8. Reading first settles the form of the whole text with IsJson, then gives it
 * to JsonReader or ParseLines; both fill the same TextRecord list, or set a reason that begins
 * with a line number. The names and keys read are not held to the record rules here, so the caller
 * has to check them before storing them.
 */
#include "cli/book/book_text.h"

#include <algorithm>
#include <cstdint>

#include "cli/output/json.h"
#include "cli/output/quoting.h"
#include "cp437/cp437.h"
#include "keys/data/record_rules.h"

namespace vsx {
namespace {

// Appends the UTF-8 bytes of `code`, which must be no surrogate half; String joins or refuses
// those first. U+00E9 takes two bytes: 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
void AppendCodePoint(std::string& out, char32_t code) {
  const auto byte = [&out](std::uint32_t b) { out.push_back(static_cast<char>(b)); };
  if (code < 0x80) {
    byte(code);
  } else if (code < 0x800) {
    byte(0xC0 | (code >> 6));
    byte(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    byte(0xE0 | (code >> 12));
    byte(0x80 | ((code >> 6) & 0x3F));
    byte(0x80 | (code & 0x3F));
  } else {
    byte(0xF0 | (code >> 18));
    byte(0x80 | ((code >> 12) & 0x3F));
    byte(0x80 | ((code >> 6) & 0x3F));
    byte(0x80 | (code & 0x3F));
  }
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A line that can be part of a key spread over lines, as one pasted from
// a screen is: digits 0 and 1 and blanks, at least one digit.
bool IsKeyPart(std::string_view line) {
  return line.find_first_of("01") != std::string_view::npos &&
         line.find_first_not_of("01 \t") == std::string_view::npos;
}

// Name and key lines take turns, with `nameRead` true while a name waits for its key. The
// exception is a key still short of its digits, which takes further lines before the next name is
// looked for.
std::optional<std::vector<TextRecord>> ParseLines(std::string_view text, std::string& why) {
  std::vector<TextRecord> records;
  bool nameRead = false;
  // Digits of the key being read: lines that go on with it are taken until
  // it has 64, as `book add -` takes them.
  std::size_t keyDigits = 0;
  int lineNumber = 0;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    // After a last line without a line feed this passes the end of the text, which ends the loop;
    // after a final line feed it equals the size, so no empty line is read.
    start = end + 1;
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Tested before the line can count as a name: after a key line of 40 digits, a line of 24 more
    // completes the 64, and the next line is a name even if it too is made of digits.
    if (!records.empty() && !nameRead && keyDigits < kKeyCells && IsKeyPart(line)) {
      records.back().key += line;
      keyDigits += CheckPublicKey(line).digits.size();
      continue;
    }
    // Blank lines are passed over where a name is due. Right after a name, a blank line is taken
    // as that name's key, so that the record keeps its place and the key rule can judge it.
    if (!nameRead && line.find_first_not_of(" \t") == std::string_view::npos) continue;
    if (!nameRead) {
      records.push_back({std::string(line), {}, lineNumber});
    } else {
      records.back().key = line;
      // A key line holding anything but digits and blanks counts as complete, so the line after it
      // is read as a name and not joined to it.
      keyDigits = IsKeyPart(line) ? CheckPublicKey(line).digits.size() : kKeyCells;
    }
    nameRead = !nameRead;
  }
  if (nameRead) {
    why = "line " + std::to_string(records.back().line) + ": a user name with no key line after it";
    return std::nullopt;
  }
  return records;
}

// A reader of exactly the JSON that a book can be written as: an array of
// objects whose members are strings or numbers.
class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : text_(text) {}

  // Goes through the array from left to right with one member or record of lookahead by character.
  // An empty array gives an empty list, but an empty object is refused, as is a comma with no
  // member or record after it.
  std::optional<std::vector<TextRecord>> Records(std::string& why) {
    std::vector<TextRecord> records;
    if (!Take('[')) return Fail(why, "the JSON does not begin with '['");
    if (Take(']')) return AtEnd() ? std::optional(records) : Fail(why, "text after the array");
    do {
      TextRecord record;
      // Blanks go first, so that the line noted is the one with the record's '{' and not that of
      // the comma before it.
      SkipBlanks();
      record.line = Line();
      if (!Take('{')) return Fail(why, "a record must be a JSON object");
      bool hasName = false, hasKey = false;
      std::vector<std::string> members;
      do {
        std::string member;
        if (!String(member)) return Fail(why, "a member name must be a JSON string");
        // Which of two values would count is anybody's guess.
        if (std::find(members.begin(), members.end(), member) != members.end()) {
          return Fail(why, NameInMessage(member, '"') + " is given twice in a record");
        }
        members.push_back(member);
        if (!Take(':')) return Fail(why, "':' expected after " + NameInMessage(member, '"'));
        std::string value;
        if (member == "name" || member == "key") {
          if (!String(value)) return Fail(why, "\"" + member + "\" must be a string");
          (member == "name" ? record.name : record.key) = value;
          (member == "name" ? hasName : hasKey) = true;
        } else if (!String(value) && !Number()) {
          return Fail(why, NameInMessage(member, '"') + " must be a string or a number");
        }
      } while (Take(','));
      if (!Take('}')) return Fail(why, "',' or '}' expected in a record");
      if (!hasName || !hasKey) return Fail(why, "a record needs both \"name\" and \"key\"");
      records.push_back(std::move(record));
    } while (Take(','));
    if (!Take(']')) return Fail(why, "',' or ']' expected after a record");
    if (!AtEnd()) return Fail(why, "text after the array");
    return records;
  }

 private:
  void SkipBlanks() {
    while (at_ < text_.size() && IsBlank(text_[at_])) ++at_;
  }
  // Moves past `c` only on a match; otherwise just blanks are consumed, so a caller can go on to
  // try another character at the same place.
  bool Take(char c) {
    SkipBlanks();
    if (at_ >= text_.size() || text_[at_] != c) return false;
    ++at_;
    return true;
  }
  bool AtEnd() {
    SkipBlanks();
    return at_ == text_.size();
  }
  // One more than the line feeds before the current position, counted afresh from the start of the
  // text.
  int Line() const {
    int line = 1;
    for (std::size_t i = 0; i < at_; ++i) line += text_[i] == '\n' ? 1 : 0;
    return line;
  }
  std::nullopt_t Fail(std::string& why, const std::string& text) const {
    why = "line " + std::to_string(Line()) + ": " + text;
    return std::nullopt;
  }
  // The length is tested before the loop, so its four reads stay inside the text. Each digit
  // shifts the earlier ones up by four bits: "00e9" gives 0xE, then 0xE9.
  std::optional<std::uint32_t> Hex4() {
    if (at_ + 4 > text_.size()) return std::nullopt;
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[at_++];
      value <<= 4;
      if (c >= '0' && c <= '9') {
        value |= static_cast<std::uint32_t>(c - '0');
      } else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f') {
        // Setting bit 0x20 makes a capital small: 'E' becomes 'e', and 'e' - 'a' + 10 is 14.
        value |= static_cast<std::uint32_t>((c | 0x20) - 'a' + 10);
      } else {
        return std::nullopt;
      }
    }
    return value;
  }
  // Bytes from 0x20 up are copied as they stand, without a check that they form UTF-8. On false,
  // `out` may hold the part read so far.
  bool String(std::string& out) {
    if (!Take('"')) return false;
    out.clear();
    while (at_ < text_.size()) {
      const char c = text_[at_++];
      if (c == '"') return true;
      // Without the cast, bytes of UTF-8 sequences would be negative where char is signed, and
      // would be refused as control characters.
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c != '\\') {
        out.push_back(c);
        continue;
      }
      if (at_ >= text_.size()) return false;
      const char escaped = text_[at_++];
      // The two strings run in parallel: 'n' is at index 5 of kFrom, and index 5 of kTo is the
      // line feed.
      constexpr std::string_view kFrom = "\"\\/bfnrt", kTo = "\"\\/\b\f\n\r\t";
      if (const std::size_t i = kFrom.find(escaped); i != std::string_view::npos) {
        out.push_back(kTo[i]);
        continue;
      }
      if (escaped != 'u') return false;
      std::optional<std::uint32_t> unit = Hex4();
      if (!unit) return false;
      std::uint32_t code = *unit;
      if (code >= 0xD800 && code < 0xDC00) {
        // The first half of a pair: the second must follow.
        if (at_ + 2 > text_.size() || text_[at_] != '\\' || text_[at_ + 1] != 'u') return false;
        at_ += 2;
        const std::optional<std::uint32_t> low = Hex4();
        if (!low || *low < 0xDC00 || *low >= 0xE000) return false;
        // Each half carries ten bits. For D83D and DE00 that is 0x10000 + 0xF400 + 0x200 =
        // 0x1F600.
        code = 0x10000 + ((code - 0xD800) << 10) + (*low - 0xDC00);
      } else if (code >= 0xDC00 && code < 0xE000) {
        return false;
      }
      AppendCodePoint(out, static_cast<char32_t>(code));
    }
    return false;
  }
  // Takes a run of characters that numbers are made of, without checking their order, since the
  // value is not kept.
  bool Number() {
    SkipBlanks();
    const std::size_t start = at_;
    while (at_ < text_.size() &&
           std::string_view("+-.0123456789eE").find(text_[at_]) != std::string_view::npos) {
      ++at_;
    }
    return at_ > start;
  }

  // A view, so the text must outlive the reader.
  std::string_view text_;
  std::size_t at_ = 0;
};

// The JSON form begins with '[' and then '{' or ']'. A user name may begin
// so too: as the first of two-line records, it is followed by a line that
// is a key, which the JSON of a book never holds.
bool IsJson(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n";
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos || text[first] != '[') return false;
  const std::size_t next = text.find_first_not_of(kBlanks, first + 1);
  if (next != std::string_view::npos && text[next] != '{' && text[next] != ']') return false;
  const std::size_t lineEnd = text.find('\n', first);
  if (lineEnd == std::string_view::npos) return true;
  std::string_view line = text.substr(lineEnd + 1);
  line = line.substr(0, line.find('\n'));
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  // A first line "[]" followed by a line of digits is thus a user name with its key, not an empty
  // array.
  return !IsKeyPart(line);
}

}  // namespace

std::string ShownKey(const AddressBookSlots& book, int slot) {
  std::string key = SlotKey(book, slot);
  while (!key.empty() && key.back() == ' ') key.pop_back();
  return Cp437ToUtf8(key);
}

bool SoundRecord(const AddressBookSlots& book, int slot, const std::vector<int>& damaged) {
  return std::find(damaged.begin(), damaged.end(), slot) == damaged.end() &&
         !CheckUserName(SlotName(book, slot)) &&
         !CheckPublicKey(SlotKey(book, slot)).refusal.has_value();
}

std::string BookAsLines(const AddressBookSlots& book, const std::vector<int>& damaged) {
  std::string text;
  for (int slot = 1; slot <= book.recordCount; ++slot) {
    if (!SoundRecord(book, slot, damaged)) continue;
    text += Cp437ToUtf8(SlotName(book, slot)) + "\n" + ShownKey(book, slot) + "\n";
  }
  return text;
}

std::string BookAsJson(const AddressBookSlots& book, const std::vector<int>& damaged) {
  std::string json = "[";
  for (int slot = 1; slot <= book.recordCount; ++slot) {
    if (!SoundRecord(book, slot, damaged)) continue;
    // The size is 1 while just '[' is written. The slot number could not tell this, as slot 1 may
    // have been left out.
    json += json.size() == 1 ? "\n" : ",\n";
    json += "  {\"slot\": " + std::to_string(slot) +
            ", \"name\": " + JsonString(Cp437ToUtf8(SlotName(book, slot))) +
            ", \"key\": " + JsonString(ShownKey(book, slot)) + "}";
  }
  // With no sound record the result is "[]", which Records reads back as an empty list.
  json += json.size() == 1 ? "]" : "\n]";
  return json;
}

Refusable<std::vector<TextRecord>> ParseBookText(std::string_view text) {
  std::string why;
  std::optional<std::vector<TextRecord>> records =
      IsJson(text) ? JsonReader(text).Records(why) : ParseLines(text, why);
  if (!records) return Refused(std::move(why));
  return *std::move(records);
}

}  // namespace vsx
