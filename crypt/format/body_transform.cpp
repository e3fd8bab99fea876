/*
 * Encodes body bytes by adding a repeating pad built from the recipient key, and decodes them by
 * subtracting it, modulo 256. The position in the pad's cycle carries over between calls, so a
 * body may be handled in pieces of any size, provided they come in order and each stream has its
 * own object.
 */
#include "crypt/format/body_transform.h"

#include <algorithm>

namespace vsx {

std::uint8_t KeySum(const KeyBits& key) {
  std::uint8_t sum = 0;
  for (std::size_t i = 0; i < key.size(); ++i) {
    // Cells are weighted from 1 and the sum wraps at 256: cells 1 and 3 alone give 4, while 64 set
    // cells give 2080, kept as 32.
    sum = static_cast<std::uint8_t>(sum + (i + 1) * key[i]);
  }
  return sum;
}

BodyTransform::BodyTransform(const KeyBits& recipientKey) : keySum_(KeySum(recipientKey)) {
  for (std::size_t i = 0; i < pad_.size(); ++i) {
    pad_[i] = static_cast<std::uint8_t>(keySum_ + kPhaseStep * (i % kPhaseCycle + 1));
  }
}

void BodyTransform::Advance(std::size_t count) {
  if (count == 0) return;
  started_ = true;
  // Reducing `count` first keeps the addition from overflowing.
  handled_ = (handled_ + count % kPhaseCycle) % kPhaseCycle;
}

std::uint8_t BodyTransform::Phase() const {
  if (!started_) return 0;
  // A `handled_` of 0 after a start means a full cycle, so this yields `kPhaseCycle`, not 0.
  const std::size_t last = (handled_ + kPhaseCycle - 1) % kPhaseCycle + 1;
  return static_cast<std::uint8_t>(kPhaseStep * last);
}

namespace {

// Whole pads first: the inner loops are plain byte adds over fixed-length
// arrays, which the compiler turns into vector code.
template <bool kEncode>
void ApplyPad(std::span<std::uint8_t> bytes, const std::uint8_t* padAtPhase) {
  constexpr std::size_t kLength = BodyTransform::kPadLength;
  // A local copy cannot alias the bytes, so the loop needs no run-time
  // overlap test.
  std::array<std::uint8_t, kLength> pad;
  std::copy_n(padAtPhase, kLength, pad.begin());
  std::uint8_t* data = bytes.data();
  // Each block reuses the same pad, which is right only while `kLength` is a multiple of
  // `kPhaseCycle`.
  const std::size_t whole = bytes.size() - bytes.size() % kLength;
  for (std::size_t start = 0; start < whole; start += kLength) {
    std::uint8_t* block = data + start;
    for (std::size_t i = 0; i < kLength; ++i) {
      block[i] = kEncode ? static_cast<std::uint8_t>(block[i] + pad[i])
                         : static_cast<std::uint8_t>(block[i] - pad[i]);
    }
  }
  std::uint8_t* tail = data + whole;
  const std::size_t rest = bytes.size() - whole;
  for (std::size_t i = 0; i < rest; ++i) {
    tail[i] = kEncode ? static_cast<std::uint8_t>(tail[i] + pad[i])
                      : static_cast<std::uint8_t>(tail[i] - pad[i]);
  }
}

}  // namespace

void BodyTransform::EncodeBlock(std::span<std::uint8_t> bytes) {
  // The pad must be applied before `Advance` moves `handled_`, and `pad_` must hold `kPadLength`
  // bytes beyond the largest offset.
  ApplyPad<true>(bytes, pad_.data() + handled_);
  Advance(bytes.size());
}

void BodyTransform::DecodeBlock(std::span<std::uint8_t> bytes) {
  ApplyPad<false>(bytes, pad_.data() + handled_);
  Advance(bytes.size());
}

}  // namespace vsx
