// The body transform: each body byte is the plain byte plus the recipient
// key's sum plus a phase addend that cycles through s, 2s, ..., c*s.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "keys/bits/key_bits.h"

namespace vsx {

// The phase step s and the cycle length c. Their product stays below 256,
// so the c addends of a cycle are distinct bytes: equal plain bytes 1 to
// c - 1 apart never give equal body bytes. c divides the pad length below.
inline constexpr std::uint8_t kPhaseStep = 13;
inline constexpr std::size_t kPhaseCycle = 16;
static_assert(kPhaseStep * kPhaseCycle < 256 && kPhaseCycle >= 2);

// The sum of the numbers of the cells that hold 1, modulo 256.
std::uint8_t KeySum(const KeyBits& key);

// One file's transform: made at phase 0, moved on once for every byte
// encoded or decoded, one byte at a time or in blocks.
class BodyTransform {
 public:
  explicit BodyTransform(const KeyBits& recipientKey);

  std::uint8_t Encode(std::uint8_t plain) {
    return static_cast<std::uint8_t>(plain + NextAddend());
  }
  std::uint8_t Decode(std::uint8_t body) { return static_cast<std::uint8_t>(body - NextAddend()); }

  // The same as Encode or Decode on each byte in order, in place.
  void EncodeBlock(std::span<std::uint8_t> bytes);
  void DecodeBlock(std::span<std::uint8_t> bytes);

  std::uint8_t KeySumValue() const { return keySum_; }
  // The phase as one byte: 0 before the first byte, then the addend of the
  // byte handled last.
  std::uint8_t Phase() const;

  // A multiple of the cycle and of any vector width, so that a whole pad
  // leaves the phase where it was.
  static constexpr std::size_t kPadLength = 256;
  static_assert(kPadLength % kPhaseCycle == 0);

 private:
  std::uint8_t NextAddend() {
    const std::uint8_t addend = pad_[handled_];
    handled_ = handled_ + 1 == kPhaseCycle ? 0 : handled_ + 1;
    started_ = true;
    return addend;
  }
  void Advance(std::size_t count);

  std::uint8_t keySum_;
  std::size_t handled_ = 0;  // bytes handled, modulo the cycle
  bool started_ = false;
  // Key sum plus the addend of byte i + 1 of a cycle, for a whole pad
  // starting at any point of the cycle.
  std::array<std::uint8_t, kPadLength + kPhaseCycle> pad_{};
};

}  // namespace vsx
