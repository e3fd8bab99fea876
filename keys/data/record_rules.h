// What a user name and a public key must be for the program to store them:
// the one rule of every door that takes them in (the menus' boxes, the
// command line and the book import), so that nothing one door admits breaks
// a file or an encryption that another door makes later.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "keys/bits/key_bits.h"

namespace vsx {

// The longest user name: what a picker slot and a .VSX recipient field of
// a record hold.
inline constexpr std::size_t kUserNameMaxLength = 20;

// Whether `b` may stand in a user name (CP437). Refused: the control bytes
// 0-31 and 127, which end or split a line of the book and of the personal
// data file (and 27, the header's separator, among them), and 155, which
// the header's name shift turns into that separator.
bool UserNameByteAllowed(std::uint8_t b);

enum class NameFault {
  kEmpty,
  kOnlyBlanks,   // reads as a slot that holds no record
  kTooLong,      // more than 20 characters; never cut
  kRefusedByte,  // see UserNameByteAllowed
};

struct NameRefusal {
  NameFault fault;
  std::size_t length = 0;    // the name's length, for kTooLong
  std::uint8_t byte = 0;     // the first refused byte, for kRefusedByte
  std::size_t position = 0;  // its position, 1-based
};

// Nothing for a name the program can store and encrypt to, as it stands
// (CP437 bytes); the first fault otherwise.
std::optional<NameRefusal> CheckUserName(std::string_view name);

// One line saying why, naming a refused byte by its code: "the user name
// holds character code 10 (a control character) at position 2, ...".
std::string NameRefusalText(const NameRefusal& refusal);

enum class KeyFault {
  kNotDigit,     // a character other than 0, 1, a blank or a line break
  kWrongLength,  // not 64 digits
};

struct KeyRefusal {
  KeyFault fault;
  std::size_t digits = 0;    // how many 0 and 1 it holds
  std::uint8_t byte = 0;     // the first other character, for kNotDigit
  std::size_t position = 0;  // its position among what is left once blanks
                             // and line breaks are dropped, 1-based
};

// A public key as typed or pasted: 64 digits 0 and 1 once blanks (space,
// tab) and line breaks (CR, LF) are dropped, the form a key takes when it
// is copied off a screen that shows it as two lines of 32.
struct PublicKeyCheck {
  std::string digits;  // what is left once blanks and line breaks are dropped
  std::optional<KeyRefusal> refusal;
};
PublicKeyCheck CheckPublicKey(std::string_view text);

std::string KeyRefusalText(const KeyRefusal& refusal);

}  // namespace vsx
