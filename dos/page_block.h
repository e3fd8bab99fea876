// A block of bytes that starts on a page boundary, for reading and writing
// files in large pieces.
//
// The kernel copies file data between its cache and a process's memory in
// single runs that, on some processors, slow down to a fraction of their
// speed when the two sides sit a few bytes apart within a page: a block
// from the ordinary heap starts 16 bytes into one, against a file read from
// its start. A block on a page boundary keeps every such copy at full speed.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <span>

namespace vsx {

class PageBlock {
 public:
  static constexpr std::size_t kPageSize = 4096;

  // The size of a block for reading a file of `bytes` whole in blocks of up
  // to `largest`: a small file gets a small block, which comes from the
  // heap, where a large one is mapped afresh for each file and given back
  // after it; with a byte to spare, so that a file found longer than
  // `bytes` shows in the first read.
  static std::size_t SizeFor(std::int64_t bytes, std::size_t largest) {
    if (bytes < 0 || static_cast<std::uint64_t>(bytes) >= largest) return largest;
    const std::size_t wanted = static_cast<std::size_t>(bytes) + 1;
    return std::min(largest, (wanted + kPageSize - 1) / kPageSize * kPageSize);
  }

  PageBlock() = default;
  explicit PageBlock(std::size_t size)
      : size_(size),
        bytes_(static_cast<std::uint8_t*>(
            std::aligned_alloc(kPageSize, (size + kPageSize - 1) / kPageSize * kPageSize))) {
    if (!bytes_) throw std::bad_alloc();
  }

  std::uint8_t* data() const { return bytes_.get(); }
  std::size_t size() const { return size_; }
  std::uint8_t& operator[](std::size_t i) const { return bytes_[i]; }
  operator std::span<std::uint8_t>() const { return {bytes_.get(), size_}; }

 private:
  struct Free {
    void operator()(std::uint8_t* bytes) const { std::free(bytes); }
  };
  std::size_t size_ = 0;
  std::unique_ptr<std::uint8_t[], Free> bytes_;
};

}  // namespace vsx
