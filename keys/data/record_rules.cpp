/*
 * Decides whether a user name or a public key may be stored, and words the reason when it may not.
 * Each check reports its finding as data: an empty optional means accepted, otherwise a refusal in
 * which the fault decides which other fields are filled. The text functions read just those
 * fields, so a new fault needs both its fields and its own wording.
 */
#include "keys/data/record_rules.h"

#include "keys/bits/shift_byte.h"

namespace vsx {
namespace {

// The separator that closes each field of an encrypted header.
constexpr std::uint8_t kHeaderSeparator = 27;

bool IsControlByte(std::uint8_t b) {
  return b < 32 || b == 127;
}

bool IsBlankOrLineBreak(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// "code 10 (a control character)", "code 155 (¢)" in CP437, "code 97 ('a')".
std::string CharacterCode(std::uint8_t b) {
  std::string text = "character code " + std::to_string(b);
  if (IsControlByte(b)) return text + " (a control character)";
  return text + " ('" + std::string(1, static_cast<char>(b)) + "')";
}

}  // namespace

bool UserNameByteAllowed(std::uint8_t b) {
  return !IsControlByte(b) && ShiftByte(b) != kHeaderSeparator;
}

std::optional<NameRefusal> CheckUserName(std::string_view name) {
  // The bytes are scanned before the length is looked at, so a 30-character name with a line feed
  // at index 4 is refused for byte 10 at position 5, not for its length. An empty name passes the
  // loop untouched.
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto b = static_cast<std::uint8_t>(name[i]);
    if (!UserNameByteAllowed(b)) {
      return NameRefusal{.fault = NameFault::kRefusedByte, .byte = b, .position = i + 1};
    }
  }
  if (name.empty()) return NameRefusal{.fault = NameFault::kEmpty};
  if (name.size() > kUserNameMaxLength) {
    return NameRefusal{.fault = NameFault::kTooLong, .length = name.size()};
  }
  // Reached with 1 to 20 allowed bytes, so npos here means nothing but blanks; an empty name would
  // give npos too, but was refused above.
  if (name.find_first_not_of(' ') == std::string_view::npos) {
    return NameRefusal{.fault = NameFault::kOnlyBlanks};
  }
  return std::nullopt;
}

std::string NameRefusalText(const NameRefusal& refusal) {
  switch (refusal.fault) {
    case NameFault::kEmpty:
      return "the user name is empty";
    case NameFault::kOnlyBlanks:
      return "the user name is only blanks";
    case NameFault::kTooLong:
      return "the user name has " + std::to_string(refusal.length) +
             " characters; it may have at most " + std::to_string(kUserNameMaxLength);
    case NameFault::kRefusedByte:
      break;
  }
  return "the user name holds " + CharacterCode(refusal.byte) + " at position " +
         std::to_string(refusal.position) +
         (IsControlByte(refusal.byte) ? ", and no user name may hold one"
                                      : ", which a .VSX header cannot carry");
}

PublicKeyCheck CheckPublicKey(std::string_view text) {
  PublicKeyCheck check;
  for (const char c : text) {
    if (!IsBlankOrLineBreak(c)) check.digits.push_back(c);
  }
  std::size_t zerosAndOnes = 0;
  for (std::size_t i = 0; i < check.digits.size(); ++i) {
    const char c = check.digits[i];
    if (c == '0' || c == '1') {
      // Counting goes on after a refused character, so that its refusal can carry the full count:
      // "10 2 1" is reduced to "1021" and gives byte '2', position 3 and digits 3.
      ++zerosAndOnes;
    } else if (!check.refusal) {
      check.refusal = KeyRefusal{
          .fault = KeyFault::kNotDigit, .byte = static_cast<std::uint8_t>(c), .position = i + 1};
    }
  }
  if (check.refusal) {
    check.refusal->digits = zerosAndOnes;
  } else if (zerosAndOnes != kKeyCells) {
    check.refusal = KeyRefusal{.fault = KeyFault::kWrongLength, .digits = zerosAndOnes};
  }
  return check;
}

std::string KeyRefusalText(const KeyRefusal& refusal) {
  if (refusal.fault == KeyFault::kNotDigit) {
    return "the key holds " + CharacterCode(refusal.byte) + " at position " +
           std::to_string(refusal.position) + "; a key is 64 digits 0 and 1";
  }
  return "the key has " + std::to_string(refusal.digits) + " digits; a key is 64 digits 0 and 1";
}

}  // namespace vsx
