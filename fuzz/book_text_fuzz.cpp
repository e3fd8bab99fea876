// Arbitrary bytes as the text of `book import`, as the record lines of
// standard input and as a name that the command line shows. Beyond not
// crashing: a refusal is one line of plain text; every record the import
// would take passes the record rule, is loaded from the book exactly as it
// was added, reads back from standard input's lines, and the book's export
// in either form reads back to the same records; and for any bytes the
// JSON string and the quoted form of a name are well formed, carry nothing
// that acts on a terminal, and give back the very bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/book/book_text.h"
#include "cli/book/record_input.h"
#include "cli/output/json.h"
#include "cli/output/quoting.h"
#include "cp437/cp437.h"
#include "keys/data/add_record.h"
#include "keys/data/address_book_file.h"
#include "keys/data/record_rules.h"

namespace {

vsx::AddressBookSlots book;

// A record as the import takes it: the name as stored (CP437) and the
// key's digits.
struct Taken {
  std::string name;
  std::string digits;
};

std::optional<Taken> Take(const vsx::TextRecord& record) {
  vsx::Refusable<std::string> name = vsx::UserNameFromText(record.name);
  if (!name) {
    if (!vsx::ShownAsItIs(name.Why())) std::abort();
    return std::nullopt;
  }
  vsx::PublicKeyCheck key = vsx::CheckPublicKey(record.key);
  if (key.refusal) return std::nullopt;
  // The one rule of every door: what is taken is what the rule admits.
  if (vsx::CheckUserName(*name) || key.digits.size() != vsx::kKeyCells) std::abort();
  return Taken{std::move(*name), std::move(key.digits)};
}

std::vector<Taken> Parsed(std::string_view text) {
  const vsx::Refusable<std::vector<vsx::TextRecord>> records = vsx::ParseBookText(text);
  if (!records) {
    if (records.Why().empty() || !vsx::ShownAsItIs(records.Why())) std::abort();
    return {};
  }
  std::vector<Taken> taken;
  for (const vsx::TextRecord& record : *records) {
    if (record.line < 1) std::abort();
    if (std::optional<Taken> each = Take(record)) taken.push_back(std::move(*each));
  }
  return taken;
}

// The record lines of standard input, `book add -` and `key restore -`:
// a record the import takes, as two lines or with its key as the two
// lines of 32 that a screen shows, reads back as that record, and the
// reader stops where the key ends, leaving what follows unread.
void CheckRecordLines(const Taken& record, std::string_view tail) {
  const std::string name = vsx::Cp437ToUtf8(record.name);
  const std::string& digits = record.digits;
  for (const std::string& lines :
       {name + "\n" + digits + "\n",
        name + "\r\n" + digits.substr(0, 32) + "\r\n" + digits.substr(32) + "\r\n"}) {
    const std::string input = lines + std::string(tail);
    std::size_t at = 0;
    const vsx::NextInputByte next = [&] {
      return at < input.size() ? static_cast<unsigned char>(input[at++]) : -1;
    };
    std::string readName, key;
    if (!vsx::ReadRecordLines(next, readName, key)) std::abort();
    const vsx::Refusable<std::string> read = vsx::UserNameFromText(readName);
    if (!read || *read != record.name) std::abort();
    const vsx::PublicKeyCheck check = vsx::CheckPublicKey(key);
    if (check.refusal || check.digits != digits || at != lines.size()) std::abort();
  }
}

// Any bytes: the reader keeps no more than a key and a line however many
// lines of blanks come, and stops only at a line end or the input's end.
void CheckAnyRecordLines(std::string_view input) {
  std::size_t at = 0;
  const vsx::NextInputByte next = [&] {
    return at < input.size() ? static_cast<unsigned char>(input[at++]) : -1;
  };
  std::string name, key;
  if (vsx::ReadRecordLines(next, name, key) != !input.empty()) std::abort();
  if (name.size() > vsx::kInputLineLimit || key.size() > vsx::kKeyCells + vsx::kInputLineLimit)
    std::abort();
  if (at != input.size() && input[at - 1] != '\n') std::abort();
}

void CheckRoundTrip(std::string_view text) {
  std::vector<Taken> taken = Parsed(text);
  if (taken.size() > static_cast<std::size_t>(vsx::kBookRecordLimit)) {
    taken.resize(vsx::kBookRecordLimit);
  }
  // The book as the add writes it, loaded as every list loads it.
  std::string file;
  for (const Taken& each : taken) file += each.name + "\r\n" + each.digits + "\r\n";
  vsx::ParseAddressBookBytes({reinterpret_cast<const std::uint8_t*>(file.data()), file.size()},
                             book);
  if (book.recordCount != static_cast<int>(taken.size())) std::abort();
  for (int slot = 1; slot <= book.recordCount; ++slot) {
    const Taken& each = taken[static_cast<std::size_t>(slot - 1)];
    if (vsx::SlotName(book, slot) != each.name || vsx::SlotKey(book, slot) != each.digits) {
      std::abort();
    }
  }
  for (std::size_t i = 0; i < taken.size() && i < 3; ++i) CheckRecordLines(taken[i], text);
  for (const std::string& exported : {vsx::BookAsLines(book), vsx::BookAsJson(book)}) {
    const vsx::Refusable<std::vector<vsx::TextRecord>> back = vsx::ParseBookText(exported);
    if (!back || back->size() != taken.size()) std::abort();
    for (std::size_t i = 0; i < taken.size(); ++i) {
      const std::optional<Taken> again = Take((*back)[i]);
      if (!again || again->name != taken[i].name || again->digits != taken[i].digits) {
        std::abort();
      }
    }
  }
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The UTF-8 bytes of one code point.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Four hex digits of a \u escape at `at`, moving past them.
std::optional<unsigned> ReadUnit(std::string_view json, std::size_t& at) {
  if (at + 4 >= json.size()) return std::nullopt;
  unsigned unit = 0;
  for (int k = 0; k < 4; ++k) {
    const int digit = HexDigit(json[at++]);
    if (digit < 0) return std::nullopt;
    unit = unit * 16 + static_cast<unsigned>(digit);
  }
  return unit;
}

// The bytes of one JSON string as a strict reader gets them, a lone
// \udcXX standing for byte XX and a surrogate pair for the character it
// spells; nothing for text that is not exactly one JSON string, or that
// carries raw a character that must not reach a terminal.
std::optional<std::string> ReadJsonString(std::string_view json) {
  if (json.size() < 2 || json.front() != '"' || json.back() != '"') return std::nullopt;
  std::string out;
  for (std::size_t i = 1; i + 1 < json.size();) {
    const std::size_t start = i;
    const std::optional<char32_t> cp = vsx::DecodeUtf8(json, i);
    if (!cp || *cp < 0x20 || *cp == '"' || !vsx::ShownAsItIs(json.substr(start, i - start))) {
      return std::nullopt;
    }
    if (*cp != '\\') {
      out.append(json.substr(start, i - start));
      continue;
    }
    if (i + 1 >= json.size()) return std::nullopt;
    const char escaped = json[i++];
    const std::string_view kFrom = "\"\\/bfnrt", kTo = "\"\\/\b\f\n\r\t";
    if (const std::size_t k = kFrom.find(escaped); k != std::string_view::npos) {
      out.push_back(kTo[k]);
      continue;
    }
    if (escaped != 'u') return std::nullopt;
    const std::optional<unsigned> unit = ReadUnit(json, i);
    if (!unit) return std::nullopt;
    if (*unit >= 0xDC80 && *unit <= 0xDCFF) {
      out.push_back(static_cast<char>(*unit - 0xDC00));
    } else if (*unit >= 0xD800 && *unit < 0xDC00) {
      if (json.substr(i, 2) != "\\u") return std::nullopt;
      i += 2;
      const std::optional<unsigned> low = ReadUnit(json, i);
      if (!low || *low < 0xDC00 || *low > 0xDFFF) return std::nullopt;
      AppendUtf8(out, 0x10000 + ((*unit - 0xD800) << 10) + (*low - 0xDC00));
    } else if (*unit < 0xD800 || *unit > 0xDFFF) {
      AppendUtf8(out, *unit);
    } else {
      return std::nullopt;
    }
  }
  return out;
}

// The bytes a shell makes of a name shown quoted: the whole name in "..."
// (which only a name free of $, `, \ and " gets), or '...' runs as they
// are, \' a quote, and $'...' runs of escapes: \a to \r by their letters,
// the rest in three octal digits.
std::optional<std::string> ReadQuoted(std::string_view shown) {
  if (shown.size() >= 2 && shown.front() == '"' && shown.back() == '"') {
    const std::string_view inner = shown.substr(1, shown.size() - 2);
    if (inner.find_first_of("\"$`\\") != std::string_view::npos) return std::nullopt;
    return std::string(inner);
  }
  constexpr std::string_view kLetters = "abtnvfr";  // \a (7) to \r (13)
  std::string out;
  for (std::size_t i = 0; i < shown.size();) {
    if (shown.substr(i, 2) == "\\'") {
      out += '\'';
      i += 2;
    } else if (shown.substr(i, 2) == "$'") {
      for (i += 2; i + 1 < shown.size() && shown[i] == '\\';) {
        if (const std::size_t k = kLetters.find(shown[i + 1]); k != std::string_view::npos) {
          out.push_back(static_cast<char>(7 + k));
          i += 2;
          continue;
        }
        if (i + 3 >= shown.size()) return std::nullopt;
        int value = 0;
        for (std::size_t k = 1; k <= 3; ++k) {
          if (shown[i + k] < '0' || shown[i + k] > '7') return std::nullopt;
          value = value * 8 + (shown[i + k] - '0');
        }
        if (value > 255) return std::nullopt;
        out.push_back(static_cast<char>(value));
        i += 4;
      }
      if (i >= shown.size() || shown[i++] != '\'') return std::nullopt;
    } else if (shown[i] == '\'') {
      const std::size_t end = shown.find('\'', i + 1);
      if (end == std::string_view::npos) return std::nullopt;
      out.append(shown.substr(i + 1, end - i - 1));
      i = end + 1;
    } else {
      return std::nullopt;
    }
  }
  return out;
}

void CheckShownName(std::string_view bytes) {
  if (ReadJsonString(vsx::JsonString(bytes)) != bytes) std::abort();
  const std::string shown = vsx::QuotedName(bytes);
  if (!vsx::ShownAsItIs(shown)) std::abort();
  if (shown != bytes && ReadQuoted(shown) != bytes) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CheckRoundTrip(text);
  CheckShownName(text);
  CheckAnyRecordLines(text);
  return 0;
}
