// Encrypting and decrypting between streams, with no screen: standard
// input and output, or a file read once from its start. A stream has no
// name to make another from and cannot be read twice, so the header's
// leading bytes come from the first block read, and the body goes out as
// it is read. The command line runs these for "-" and -o; the cores of
// encrypt_core.h and decrypt_core.h make the header's checks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "crypt/core/body_progress.h"
#include "crypt/core/decrypt_core.h"
#include "crypt/format/encrypted_header.h"

namespace vsx {

// Reads up to `out.size()` bytes, returning how many; 0 only at the end. A
// failure is a run-time error (thrown).
using ReadSome = std::function<std::size_t(std::span<std::uint8_t> out)>;
// Writes all of `bytes`, or fails with a run-time error (thrown).
using WriteAll = std::function<void(std::span<const std::uint8_t> bytes)>;

// A stream read through a buffer: byte by byte for a header, in blocks for
// a body.
class StreamReader {
 public:
  explicit StreamReader(ReadSome read);
  // The next byte, or -1 at the end.
  int ReadByte();
  // Fills `out` as far as the stream goes: fewer bytes only at its end.
  std::size_t Read(std::span<std::uint8_t> out);

 private:
  ReadSome read_;
  std::vector<std::uint8_t> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool ended_ = false;
};

// Writes to `out` the header, whose leading bytes are the stream's first
// (up to three), then the body of everything `in` holds; returns the
// number of source bytes. `header` comes from `HeaderFor`. Nothing is
// written before the first block is read, so a stream that fails at once
// writes nothing. `progress` gets the source bytes done, of a total of -1
// (not known).
std::int64_t EncryptStream(StreamReader& in, EncryptedHeader header, const WriteAll& out,
                           const BodyProgress& progress = {});

// The longest header a stream is read for: names and extension of 255
// bytes and key blocks of 4096 cells, far more than a writer writes (64).
inline constexpr std::size_t kLongestStreamKeyBlock = 4096;
inline constexpr std::size_t kLongestStreamHeader =
    kMarkerAndSeparators + 3 * kMaxNameField + 2 * kLongestStreamKeyBlock + kLeadingByteCount;

// Reads a header from `in`, leaving it at the first body byte; refuses,
// saying why, a stream that does not begin like an encrypted file, whose
// header runs past `kLongestStreamHeader` bytes (kOverLong), or whose
// stored extension is no file name's extension (as `OpenEncryptedFile`).
Refusable<EncryptedHeader, HeaderRefusal> ReadStreamHeader(StreamReader& in);

// Decodes the rest of `in`, the body of `header`'s file, to `out`; returns
// the body bytes done, or nothing, with nothing written, when the body does
// not begin as the header says (`BodyStartAgrees` of decrypt_core.h).
// `progress` gets the bytes done, of `bodyLength` (-1 when not known).
std::optional<std::int64_t> DecryptStream(StreamReader& in, const EncryptedHeader& header,
                                          const WriteAll& out, std::int64_t bodyLength = -1,
                                          const BodyProgress& progress = {});

}  // namespace vsx
