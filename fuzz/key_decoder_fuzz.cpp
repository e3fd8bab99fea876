// Feeds arbitrary bytes, cut into arbitrary reads with arbitrary gaps, to the
// key decoder. Beyond not crashing, the decoder must keep its promises: an
// extended key is always 0 and then a scan code in the same feed (a lone 0
// would swallow the next key), every other code is a byte 1-255, and enough
// quiet settles whatever was pending.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "console/key_decoder.h"

namespace {

void Check(const std::vector<int>& keys) {
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] == 0) {
      if (i + 1 >= keys.size() || keys[i + 1] < 1 || keys[i + 1] > 0x86) std::abort();
      ++i;
    } else if (keys[i] < 1 || keys[i] > 255) {
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vsx::KeyDecoder decoder;
  std::size_t i = 0;
  // Each read: one byte of length (low 4 bits) and gap (high 4 bits, in
  // steps of 4 ms so that both sides of the Esc timeout are reached).
  while (i < size) {
    const std::uint8_t control = data[i++];
    const std::size_t length = std::min<std::size_t>(control & 0x0F, size - i);
    const std::int64_t gap = (control >> 4) * 4;
    std::vector<int> keys;
    vsx::DecodeKeys(decoder, std::string_view(reinterpret_cast<const char*>(data + i), length), gap,
                    keys);
    Check(keys);
    i += length;
  }
  std::vector<int> keys;
  vsx::DecodeKeys(decoder, {}, vsx::kEscTimeoutMilliseconds, keys);
  Check(keys);
  if (vsx::KeyDecoderPending(decoder)) std::abort();
  return 0;
}
