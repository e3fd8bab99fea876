/*
 * Turns names and keys from the command line or standard input into the form that the record rules
 * check. The line readers pull one byte a call from a shared source and ask for none past the line
 * that completes their work, so ReadRecordLines can take the name and leave the key to
 * ReadKeyLines.
 */
#include "cli/book/record_input.h"

#include <cstdio>
#include <utility>

#include "cp437/cp437.h"
#include "keys/data/record_rules.h"

namespace vsx {

Refusable<std::string> UserNameFromText(std::string_view utf8) {
  std::string name;
  for (std::size_t i = 0; i < utf8.size();) {
    // Decoding moves `i` on, so the start is kept for naming the byte in the message.
    const std::size_t at = i;
    const std::optional<char32_t> cp = DecodeUtf8(utf8, i);
    char code[64];
    if (!cp) {
      std::snprintf(code, sizeof code, "byte 0x%02X", static_cast<unsigned char>(utf8[at]));
      return Refused(std::string("the user name holds ") + code + ", which is not UTF-8");
    }
    // A control character is itself in code page 437, where the rule below
    // names it by its code; the glyphs shown for them are taken as the
    // bytes they stand for.
    const std::optional<std::uint8_t> byte = UnicodeToCp437(*cp);
    if (!byte) {
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(*cp));
      return Refused(std::string("the user name holds the character ") + code +
                     ", which is not in code page 437");
    }
    name.push_back(static_cast<char>(*byte));
  }
  // The rule judges the converted name, in which a character is one byte.
  if (const std::optional<NameRefusal> refusal = CheckUserName(name)) {
    return Refused(Cp437ToUtf8(NameRefusalText(*refusal)));
  }
  return name;
}

// With a limit of 3, the fourth call sets `cut` and returns -1 without asking `next`. `cut` is
// held by reference and must outlive the returned function.
NextInputByte CappedInput(NextInputByte next, std::size_t limit, bool& cut) {
  cut = false;
  return [next = std::move(next), left = limit, &cut]() mutable {
    if (left == 0) {
      cut = true;
      return -1;
    }
    --left;
    return next();
  };
}

bool ReadInputLine(const NextInputByte& next, std::string& line) {
  line.clear();
  // Tells an empty line, which gives true, from the end of the input.
  bool any = false;
  for (int c = next(); c >= 0; c = next()) {
    any = true;
    if (c == '\n') return true;
    if (line.size() < kInputLineLimit) line.push_back(static_cast<char>(c));
  }
  return any;
}

// A last line may bring more than 64 characters; they are kept, not trimmed.
void ReadKeyLines(const NextInputByte& next, std::string& key) {
  key.clear();
  std::string line;
  while (key.size() < kKeyCells && ReadInputLine(next, line)) key += CheckPublicKey(line).digits;
}

bool ReadRecordLines(const NextInputByte& next, std::string& name, std::string& key) {
  if (!ReadInputLine(next, name)) return false;
  if (!name.empty() && name.back() == '\r') name.pop_back();
  ReadKeyLines(next, key);
  return true;
}

bool OnlyBlanksLeft(const NextInputByte& next) {
  for (int c = next(); c >= 0; c = next()) {
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
  }
  return true;
}

}  // namespace vsx
