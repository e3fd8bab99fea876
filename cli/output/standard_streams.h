// Standard input and output as the streams of the stream cores: reads and
// writes that go on after a signal, and fail with a run-time error that
// names the stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace vsx {

// The names that messages give the two streams.
inline constexpr const char* kStandardInputName = "standard input";
inline constexpr const char* kStandardOutputName = "standard output";

// Up to `out.size()` bytes of standard input; 0 only at its end.
std::size_t ReadStandardInput(std::span<std::uint8_t> out);
// All of `bytes` to standard output; where it cannot take them (a pipe
// whose reader has gone, a full disk), `StandardOutputFailed`: a failure of
// the output, not of a file the work reads or makes.
struct StandardOutputFailed {
  int error;  // errno
};
void WriteStandardOutput(std::span<const std::uint8_t> bytes);

// Asks for a larger buffer when descriptor `fd` (standard input or output)
// is a pipe, before a stream's body goes through it: a pipe holds 64 KiB
// unless asked, so each read or write of a 1 MiB block waited for the other
// end sixteen times. The bytes are the same; a refusal leaves the pipe as
// it was.
void WidenPipe(int fd);

}  // namespace vsx
