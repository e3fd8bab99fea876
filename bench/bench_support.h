// Pieces the command benchmarks share.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdlib>

#include "console/scripted_backend.h"

namespace vsx::bench {

// Scripted keys, but a real clock: frames of long work fall due about 30
// times a second, as on a terminal.
class ClockedScript : public ScriptedBackend {
 public:
  std::int64_t NowMilliseconds() override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
};

// The size of the benchmark's file: VSX_BENCH_FILE_MIB, or `fallback`.
inline std::int64_t FileMebibytes(std::int64_t fallback) {
  const char* text = std::getenv("VSX_BENCH_FILE_MIB");
  const long long mib = text != nullptr ? std::atoll(text) : fallback;
  return mib > 0 ? mib : fallback;
}

}  // namespace vsx::bench
