/*
 * Moves bytes straight through the descriptors with no buffer of its own, retries calls a signal
 * interrupted, and enlarges pipes on request.
 */
#include "cli/output/standard_streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "dos/run_time_error.h"

namespace vsx {

std::size_t ReadStandardInput(std::span<std::uint8_t> out) {
  for (;;) {
    // `out` must not be empty: a zero-length read gives 0, which looks like the end of input.
    const ssize_t got = read(STDIN_FILENO, out.data(), out.size());
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) FailWithCode(DosErrorNumber(errno, FileAction::kRead), kStandardInputName);
  }
}

void WriteStandardOutput(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t wrote = write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (wrote < 0) {
      if (errno == EINTR) continue;
      throw StandardOutputFailed{errno};
    }
    // A pipe may take only part: 60 of 100 bytes written leaves 40 for the next round.
    bytes = bytes.subspan(static_cast<std::size_t>(wrote));
  }
}

namespace {

// As large as an unprivileged process may ask by default
// (/proc/sys/fs/pipe-max-size), and a body block's size.
constexpr int kPipeBytes = 1 << 20;

}  // namespace

void WidenPipe(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) return;
  // Keeps a pipe that is already larger from being shrunk.
  if (fcntl(fd, F_GETPIPE_SZ) >= kPipeBytes) return;
  fcntl(fd, F_SETPIPE_SZ, kPipeBytes);
}

}  // namespace vsx
