#include "cli/output/json.h"

#include <cstdio>
#include <optional>

#include "cli/output/terminal_unsafe.h"
#include "cp437/cp437.h"

namespace vsx {

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    const std::optional<char32_t> cp = DecodeUtf8(text, i);
    if (!cp) {
      // A byte that begins no UTF-8 character, as the lone surrogate
      // U+DC00 plus the byte: a reader gets the bytes back as Python's
      // "surrogateescape" does, and the output stays one JSON string.
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\udc%02x",
                    static_cast<unsigned>(static_cast<unsigned char>(text[start])));
      out += escape;
      i = start + 1;
      continue;
    }
    if (*cp == '"' || *cp == '\\') {
      out += '\\';
      out += static_cast<char>(*cp);
    } else if (KeptFromTerminal(*cp)) {
      // Escaped, so that the JSON on a terminal cannot act on it; above
      // U+FFFF as its two surrogates, as JSON spells such a character.
      const auto unit = [&out](unsigned value) {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\u%04x", value);
        out += escape;
      };
      if (*cp < 0x10000) {
        unit(static_cast<unsigned>(*cp));
      } else {
        const unsigned offset = static_cast<unsigned>(*cp) - 0x10000;
        unit(0xD800 + (offset >> 10));
        unit(0xDC00 + (offset & 0x3FF));
      }
    } else {
      out.append(text.substr(start, i - start));
    }
  }
  out += '"';
  return out;
}

}  // namespace vsx
