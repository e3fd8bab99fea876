// How an encrypted body goes through: in blocks of one size, with its
// progress reported to whoever shows it (a screen's progress line, a
// progress bar on a terminal, nobody).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace vsx {

// Bodies are read, transformed and written this much at a time. Measured
// on a 1 GiB file beside cp and sync: the time is the disk's at every size
// from 64 KiB to 4 MiB, but 1 MiB costs the processor least. A block of a
// whole output buffer goes straight to the file without a copy, and the
// encrypted file's pages are let go once a block; smaller blocks make more
// calls of both, larger ones no longer stay in the processor's cache.
inline constexpr std::size_t kBodyBlockSize = 1024 * 1024;

// Both members may be empty. The cores ask `due` between bytes and, when it
// says yes, report the byte just done on its own; so `report` must make
// `due` false until the next report is wanted (the next frame, the next
// tenth of a second), and a `due` that always says yes gets every byte.
// After the last byte `report` runs once more, unless the body was empty.
struct BodyProgress {
  std::function<bool()> due;
  std::function<void(std::int64_t done, std::int64_t total)> report;
};

}  // namespace vsx
