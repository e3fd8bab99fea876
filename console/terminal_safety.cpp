#include "console/terminal_safety.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace vsx {
namespace {

// SIGINT first: InterruptFromKeyboard looks at its entry.
constexpr std::array<int, 10> kFatalSignals = {
    SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL,
};

// Everything a signal handler may touch is prepared here beforehand: it only
// writes these bytes and sets these modes.
struct Safety {
  volatile std::sig_atomic_t owed = 0;  // 1 while a restore is due
  bool armed = false;
  int fd = -1;
  termios saved{};
  char reset[256] = {};
  std::size_t resetLength = 0;
  std::array<struct sigaction, kFatalSignals.size()> previous{};
  std::array<bool, kFatalSignals.size()> handled{};
  struct sigaction previousXfsz {};
  std::terminate_handler previousTerminate = nullptr;
};

// Global, as a signal handler can reach nothing else. Its owner is the
// terminal back end, which arms it while it has the terminal and disarms it
// when it gives the terminal back; no test opens a terminal.
Safety safety;

void OnFatalSignal(int sig) {
  RestoreTerminalNow();
  // The handler was installed with SA_RESETHAND and SA_NODEFER: the default
  // action is in place and the signal not blocked, so this ends the process
  // with the status the signal would have given.
  std::raise(sig);
}

[[noreturn]] void OnTerminate() {
  RestoreTerminalNow();
  if (safety.previousTerminate != nullptr) safety.previousTerminate();
  std::abort();
}

}  // namespace

void ArmTerminalSafety(int ttyFd, const termios& saved, std::string_view reset) {
  safety.fd = ttyFd;
  safety.saved = saved;
  safety.resetLength = std::min(reset.size(), sizeof safety.reset);
  std::memcpy(safety.reset, reset.data(), safety.resetLength);
  safety.owed = 1;
  if (safety.armed) return;
  safety.armed = true;

  struct sigaction action {};
  action.sa_handler = OnFatalSignal;
  sigemptyset(&action.sa_mask);
  // A shell that already took the terminal back (the group was signalled
  // as a whole) must not stop the restore for writing from the background.
  sigaddset(&action.sa_mask, SIGTTOU);
  action.sa_flags = SA_RESETHAND | SA_NODEFER;
  for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
    sigaction(kFatalSignals[i], nullptr, &safety.previous[i]);
    // A signal the caller chose to ignore (a program started under nohup)
    // stays ignored.
    safety.handled[i] = safety.previous[i].sa_handler != SIG_IGN;
    if (safety.handled[i]) sigaction(kFatalSignals[i], &action, nullptr);
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, &safety.previousXfsz);
  safety.previousTerminate = std::set_terminate(OnTerminate);
}

void RestoreTerminalNow() {
  if (safety.owed == 0) return;
  safety.owed = 0;
  const int savedErrno = errno;
  std::size_t done = 0;
  while (done < safety.resetLength) {
    const ssize_t n = write(safety.fd, safety.reset + done, safety.resetLength - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // the terminal is gone; nothing more can be put right
    }
  }
  tcsetattr(safety.fd, TCSANOW, &safety.saved);
  tcflush(safety.fd, TCIFLUSH);
  errno = savedErrno;
}

void InterruptFromKeyboard() {
  if (!safety.armed || !safety.handled[0]) return;
  RestoreTerminalNow();
  // The signal reaches this process before kill returns, and its handler
  // ends it.
  kill(0, SIGINT);
}

bool TerminalRestoreOwed() {
  return safety.owed != 0;
}

void DisarmTerminalSafety() {
  if (!safety.armed) return;
  for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
    if (safety.handled[i]) sigaction(kFatalSignals[i], &safety.previous[i], nullptr);
  }
  sigaction(SIGXFSZ, &safety.previousXfsz, nullptr);
  std::set_terminate(safety.previousTerminate);
  safety.armed = false;
  safety.owed = 0;
  safety.fd = -1;
}

}  // namespace vsx
