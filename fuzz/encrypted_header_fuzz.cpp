// Any bytes through the two readers of an encrypted file's first bytes:
// neither may read past the end or past the header, the statistics reading
// must agree with the full reader on the names, and a header that reads
// must write back to bytes that read the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "crypt/format/encrypted_header.h"
#include "crypt/format/name_field.h"

namespace {

struct Source {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t calls = 0;
  int operator()() {
    if (calls > size) std::abort();  // asked again after the end
    const std::size_t at = calls++;
    return at < size ? data[at] : -1;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Source full{data, size};
  vsx::EncryptedHeader header;
  const vsx::HeaderResult result = vsx::ReadEncryptedHeader(full, header);

  Source first{data, size};
  const vsx::HeaderNames names = vsx::ReadHeaderNames(first);
  if (names.encrypted != (size > 0 && data[0] == vsx::kHeaderMarker)) std::abort();
  if (first.calls > full.calls) std::abort();

  if (result == vsx::HeaderResult::kNotEncrypted && full.calls != 1) std::abort();
  if (result != vsx::HeaderResult::kOk) return 0;

  if (full.calls > size) std::abort();  // the header ends inside the input
  if (names.to != header.recipientName || names.from != header.senderName) std::abort();
  if (!vsx::NameFieldWritable(header.recipientName) || !vsx::NameFieldWritable(header.senderName) ||
      !vsx::ExtensionFieldWritable(header.sourceExtension)) {
    std::abort();
  }

  std::string written;
  vsx::WriteEncryptedHeader(written, header);
  if (written.size() != vsx::EncryptedHeaderLength(header)) std::abort();
  Source again{reinterpret_cast<const std::uint8_t*>(written.data()), written.size()};
  vsx::EncryptedHeader reread;
  if (vsx::ReadEncryptedHeader(again, reread) != vsx::HeaderResult::kOk) std::abort();
  if (again.calls != written.size()) std::abort();
  if (reread.recipientName != header.recipientName || reread.senderName != header.senderName ||
      reread.senderKey != header.senderKey || reread.recipientKey != header.recipientKey ||
      reread.leadingBytes != header.leadingBytes ||
      reread.sourceExtension != header.sourceExtension) {
    std::abort();
  }
  return 0;
}
