// Text lines read from a stream of bytes, for the readers of the key and
// address book files. Each reader parses from a `next()` callable (a byte,
// or -1 at the end) so that the same code serves files and byte buffers.
//
// A line ends at CR LF, at LF or at a lone CR. No reader holds more of a
// line than it keeps: the rest is passed over a byte at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>

namespace vsx {

// A byte stream with one byte of look-ahead. With a `byteLimit` the stream
// ends after that many bytes, whatever follows: a reader of a file that is
// only ever small then costs no more on a huge file (one without line ends
// included) than on the largest file the program writes. With a
// `lineLimit` the stream ends after the byte of a line past that length:
// where the next line starts is then not worth reading to.
template <typename NextByte>
class LineSource {
 public:
  static constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();
  explicit LineSource(NextByte next, std::size_t byteLimit = kNoLimit,
                      std::size_t lineLimit = kNoLimit)
      : next_(next), left_(byteLimit), lineLimit_(lineLimit) {}

  bool AtEnd() { return Peek() < 0; }

  // Whether the line limit ended the stream: the input goes on past a line
  // that no reader takes whole.
  bool StoppedAtLongLine() const { return stoppedAtLongLine_; }

  int Take() {
    const int b = Peek();
    pending_ = kNone;
    return b;
  }

  // Hands each byte of the next line, without its line end, to `take`.
  // Returns false when the input was already at its end.
  template <typename Sink>
  bool ReadLineBytes(Sink&& take) {
    if (AtEnd()) return false;
    for (std::size_t length = 0;; ++length) {
      const int b = Take();
      if (b < 0 || b == '\n') return true;
      if (b == '\r') {
        if (Peek() == '\n') Take();
        return true;
      }
      if (length == lineLimit_) {
        left_ = 0;
        stoppedAtLongLine_ = true;
        return true;
      }
      take(static_cast<std::uint8_t>(b));
    }
  }

  // The next line, keeping at most `maxLength` bytes of it; the rest of the
  // line is skipped. Empty at the end of the input.
  std::string ReadLine(std::size_t maxLength) {
    std::string line;
    ReadLineBytes([&](std::uint8_t b) {
      if (line.size() < maxLength) line.push_back(static_cast<char>(b));
    });
    return line;
  }

 private:
  static constexpr int kNone = -2;
  int Peek() {
    if (pending_ == kNone) {
      if (left_ == 0) return -1;
      --left_;
      pending_ = next_();
    }
    return pending_ < 0 ? -1 : pending_;
  }
  NextByte next_;
  std::size_t left_;
  std::size_t lineLimit_;
  int pending_ = kNone;
  bool stoppedAtLongLine_ = false;
};

// A `next()` over bytes in memory, for tests and fuzz targets.
struct BytesReader {
  std::span<const std::uint8_t> bytes;
  std::size_t at = 0;
  int operator()() { return at < bytes.size() ? bytes[at++] : -1; }
};

}  // namespace vsx
