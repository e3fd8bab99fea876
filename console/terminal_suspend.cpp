#include "console/terminal_suspend.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "console/terminal_safety.h"

namespace vsx {
namespace {

struct Suspend {
  bool armed = false;
  bool stopHandled = false;
  volatile std::sig_atomic_t wakeFd = -1;
  struct sigaction onStop {};
  struct sigaction previousStop {};
  struct sigaction previousContinue {};
};

// Global, as a signal handler can reach nothing else; armed and disarmed
// by the terminal back end with the terminal, as terminal_safety.cpp is.
Suspend suspend;

void Wake() {
  const char byte = kWakeContinued;
  [[maybe_unused]] const ssize_t n = write(suspend.wakeFd, &byte, 1);
}

void OnStop(int) {
  const int savedErrno = errno;
  RestoreTerminalNow();
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGTSTP, &stop, nullptr);
  // The whole group, as the suspend key stops it: a `kill -TSTP` of the
  // program alone would leave a script around it waiting, and its shell
  // would never get the terminal back.
  kill(0, SIGTSTP);
  // SIGTSTP is blocked while this handler runs: the stop takes effect once
  // it is let through. A process group that no shell watches is not
  // stopped by the system, and the program simply goes on.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  sigaction(SIGTSTP, &suspend.onStop, nullptr);
  Wake();
  errno = savedErrno;
}

void OnContinue(int) {
  const int savedErrno = errno;
  Wake();
  errno = savedErrno;
}

}  // namespace

void ArmTerminalSuspend(int wakeFd) {
  suspend.wakeFd = wakeFd;
  if (suspend.armed) return;
  suspend.armed = true;
  suspend.onStop.sa_handler = OnStop;
  sigemptyset(&suspend.onStop.sa_mask);
  // Where the group was stopped as a whole (`kill -TSTP -GROUP`), the shell
  // may hold the terminal already; the restore must not stop for writing
  // from the background.
  sigaddset(&suspend.onStop.sa_mask, SIGTTOU);
  suspend.onStop.sa_flags = SA_RESTART;
  sigaction(SIGTSTP, nullptr, &suspend.previousStop);
  suspend.stopHandled = suspend.previousStop.sa_handler != SIG_IGN;
  if (suspend.stopHandled) sigaction(SIGTSTP, &suspend.onStop, nullptr);
  struct sigaction onContinue {};
  onContinue.sa_handler = OnContinue;
  sigemptyset(&onContinue.sa_mask);
  onContinue.sa_flags = SA_RESTART;
  sigaction(SIGCONT, &onContinue, &suspend.previousContinue);
}

void DisarmTerminalSuspend() {
  if (!suspend.armed) return;
  if (suspend.stopHandled) sigaction(SIGTSTP, &suspend.previousStop, nullptr);
  sigaction(SIGCONT, &suspend.previousContinue, nullptr);
  suspend.armed = false;
  suspend.wakeFd = -1;
}

}  // namespace vsx
