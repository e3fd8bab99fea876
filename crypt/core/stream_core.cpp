#include "crypt/core/stream_core.h"

#include <algorithm>
#include <utility>

#include "crypt/core/decrypt_core.h"
#include "crypt/format/body_transform.h"
#include "dos/page_block.h"

namespace vsx {
namespace {

// Enough for any header: three names and an extension of at most 255
// bytes each, and the keys.
constexpr std::size_t kStreamBuffer = 64 * 1024;

void Report(const BodyProgress& progress, std::int64_t done, std::int64_t total) {
  if (progress.due && progress.due() && progress.report) progress.report(done, total);
}

}  // namespace

StreamReader::StreamReader(ReadSome read) : read_(std::move(read)), buffer_(kStreamBuffer) {}

int StreamReader::ReadByte() {
  if (begin_ == end_) {
    // The end is remembered, so a source that has once returned 0 is not read again.
    if (ended_) return -1;
    begin_ = 0;
    end_ = read_(buffer_);
    if (end_ == 0) {
      ended_ = true;
      return -1;
    }
  }
  return buffer_[begin_++];
}

std::size_t StreamReader::Read(std::span<std::uint8_t> out) {
  // Bytes left over from ReadByte go first: if 65536 were buffered and a header took 100, the next
  // 65436 come from here. The rest is read straight into `out`, repeating after short reads such
  // as a pipe gives.
  std::size_t got = std::min(out.size(), end_ - begin_);
  std::copy_n(buffer_.begin() + static_cast<std::ptrdiff_t>(begin_), got, out.begin());
  begin_ += got;
  while (got < out.size() && !ended_) {
    const std::size_t more = read_(out.subspan(got));
    if (more == 0) ended_ = true;
    got += more;
  }
  return got;
}

std::int64_t EncryptStream(StreamReader& in, EncryptedHeader header, const WriteAll& out,
                           const BodyProgress& progress) {
  BodyTransform transform(header.recipientKey);
  const PageBlock block(kBodyBlockSize);
  std::size_t got = in.Read(block);
  // Taken before EncodeBlock overwrites the block. A two-byte stream gives a count of 2; an empty
  // one gives 0 and still gets a header.
  header.leadingCount = std::min(got, kLeadingByteCount);
  std::copy_n(block.data(), header.leadingCount, header.leadingBytes.begin());
  std::string bytes;
  WriteEncryptedHeader(bytes, header);
  out(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  std::int64_t done = 0;
  while (got > 0) {
    const std::span<std::uint8_t> body(block.data(), got);
    transform.EncodeBlock(body);
    out(body);
    done += static_cast<std::int64_t>(got);
    Report(progress, done, -1);
    got = in.Read(block);
  }
  if (done > 0 && progress.report) progress.report(done, -1);
  return done;
}

Refusable<EncryptedHeader, HeaderRefusal> ReadStreamHeader(StreamReader& in) {
  EncryptedHeader header;
  // A file ends, but a stream may not: past the longest header a stream
  // is no .VSX, however its key blocks go on.
  std::size_t left = kLongestStreamHeader;
  const HeaderResult result = ReadEncryptedHeader(
      [&in, &left] {
        if (left == 0) return -1;
        --left;
        return in.ReadByte();
      },
      header);
  std::optional<HeaderRefusal> refusal = RefusalOfHeader(result, header);
  if (!refusal) return header;
  if (left == 0 && result != HeaderResult::kOk) refusal = HeaderRefusal{HeaderFault::kOverLong, {}};
  return Refused(std::move(*refusal));
}

std::optional<std::int64_t> DecryptStream(StreamReader& in, const EncryptedHeader& header,
                                          const WriteAll& out, std::int64_t bodyLength,
                                          const BodyProgress& progress) {
  BodyTransform transform(header.recipientKey);
  const PageBlock block(kBodyBlockSize);
  std::int64_t done = 0;
  for (std::size_t got = in.Read(block); got > 0; got = in.Read(block)) {
    const std::span<std::uint8_t> body(block.data(), got);
    transform.DecodeBlock(body);
    // The first block holds the body's first three bytes, or all of a
    // shorter body, as Read fills it as far as the stream goes.
    if (done == 0 && !BodyStartAgrees(header, body)) return std::nullopt;
    out(body);
    done += static_cast<std::int64_t>(got);
    Report(progress, done, bodyLength);
  }
  if (done > 0 && progress.report) progress.report(done, bodyLength);
  return done;
}

}  // namespace vsx
