// Terminal input bytes to DOS key codes.
//
// Decoding is a pure step: bytes and the time since the previous feed go in,
// key codes come out. A sequence cut between two feeds is kept until the rest
// arrives; a lone Esc is told from the start of a sequence only by time, so a
// pending Esc is settled once `kEscTimeoutMilliseconds` pass without a byte.
//
// Text the terminal marks as pasted (ESC [ 200 ~ ... ESC [ 201 ~, which it
// sends while the console reads a line) is taken as typed, but without
// its line breaks, other control bytes and the blanks that begin each of
// its lines: a key copied as two lines of 32 digits, the second indented,
// lands whole in one line, and no pasted byte acts as Enter, Esc, Tab or
// another key.
//
// A byte that begins no UTF-8 character is read as Latin-1. Where Alt sets
// a letter's eighth bit (Alt+f as the byte 0xE6, or in UTF-8 as U+00E6),
// the letter arrives as the character it makes (æ); only where a typed
// character means nothing else may `EighthBitAltScan` take it as Alt.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace vsx {

inline constexpr int kEscTimeoutMilliseconds = 25;
// A paste whose end marker never came ends once this long passes without a
// byte, so that the next Enter typed is Enter again.
inline constexpr int kPasteTimeoutMilliseconds = 500;

struct KeyDecoder {
  enum class State : std::uint8_t {
    kGround,
    kEscape,    // ESC seen
    kCsi,       // ESC [
    kCsiLinux,  // ESC [ [ (the Linux console's F1-F5)
    kSs3,       // ESC O
    kUtf8,      // inside a multi-byte character
  };
  State state = State::kGround;
  // The first number of a control sequence (ESC [ 15 ~); `unknown` marks
  // one that can be no key (a private marker, an intermediate byte, an
  // over-long number) and is dropped whole at its final byte.
  int firstParam = 0;
  bool inFirstParam = true;
  bool anyParam = false;
  bool unknown = false;
  // The bytes of a multi-byte UTF-8 character so far.
  char utf8[4] = {};
  std::uint8_t utf8Length = 0;
  std::uint8_t utf8Needed = 0;
  // Between the terminal's paste markers; at the start of a pasted line.
  bool inPaste = false;
  bool pasteLineStart = false;
};

// Decodes `bytes`, which arrived `millisecondsSinceLastByte` after the bytes
// of the previous feed, appending complete key codes to `keys` (an extended
// key is 0 and its scan code). A feed with no bytes only lets time pass.
void DecodeKeys(KeyDecoder& decoder, std::string_view bytes, std::int64_t millisecondsSinceLastByte,
                std::vector<int>& keys);

// The scan code of Alt with the letter whose eighth-bit form the CP437 key
// code `key` is (145, æ, is Alt+F), or nothing for any other code.
std::optional<int> EighthBitAltScan(int key);

// True while part of a sequence waits for more bytes or for the Esc timeout.
bool KeyDecoderPending(const KeyDecoder& decoder);

}  // namespace vsx
