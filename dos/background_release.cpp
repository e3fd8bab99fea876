#include "dos/background_release.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <optional>
#include <string>
#include <utility>

#include "dos/dos_path.h"

namespace vsx {
namespace {

void CloseRange(unsigned first, unsigned last) {
  if (first > last) return;
  if (close_range(first, last, 0) == 0) return;
  // A kernel without close_range: one by one, up to the descriptor limit.
  const long limit = sysconf(_SC_OPEN_MAX);
  const unsigned end = std::min<unsigned>(last, limit > 0 ? static_cast<unsigned>(limit) : 1024);
  for (unsigned fd = first; fd <= end && fd >= first; ++fd) close(static_cast<int>(fd));
}

// Every descriptor but `a` and `b`, which differ.
void CloseAllBut(int a, int b) {
  const auto low = static_cast<unsigned>(std::min(a, b));
  const auto high = static_cast<unsigned>(std::max(a, b));
  if (low > 0) CloseRange(0, low - 1);
  if (high > low + 1) CloseRange(low + 1, high - 1);
  CloseRange(high + 1, ~0U);
}

// The helper, after the second fork: only calls that are safe in the child
// of a process with threads.
[[noreturn]] void Hold(int file, int waitOn) {
  setsid();
  sigset_t all;
  sigfillset(&all);
  sigprocmask(SIG_SETMASK, &all, nullptr);
  CloseAllBut(file, waitOn);
  // Nothing is ever written: the read ends when the last write end closes.
  for (;;) {
    char byte;
    const ssize_t n = read(waitOn, &byte, 1);
    if (n == 0 || (n < 0 && errno != EINTR)) break;
  }
  close(file);
  _exit(0);
}

}  // namespace

BackgroundRelease BackgroundRelease::ForFile(std::string_view dosPath, FileIdentity identity,
                                             std::int64_t worthBytes) {
  const std::optional<std::string> host = HostPath(dosPath);
  if (!host) return {};
  // O_PATH holds the file as any descriptor does, without reading it.
  const FdGuard file(open(host->c_str(), O_PATH | O_CLOEXEC));
  if (!file.IsOpen()) return {};
  struct stat st;
  if (fstat(file.Get(), &st) != 0 || FileIdentity{st.st_dev, st.st_ino} != identity ||
      static_cast<std::int64_t>(st.st_blocks) * 512 < worthBytes) {
    return {};
  }
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return {};
  FdGuard waitOn(ends[0]);
  FdGuard letGo(ends[1]);
  // Twice, so that the helper is nobody's child here and needs no waiting
  // for when it ends.
  const pid_t child = fork();
  if (child < 0) return {};
  if (child == 0) {
    const pid_t helper = fork();
    if (helper == 0) Hold(file.Get(), waitOn.Get());
    _exit(helper > 0 ? 0 : 1);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  return BackgroundRelease(std::move(letGo));
}

}  // namespace vsx
