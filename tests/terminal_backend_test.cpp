// The terminal back end on a pseudo-terminal, without tmux: stop and
// continue, Ctrl+Z, Ctrl+C, a resize, and TERM that refuses full screens.
//
// The test plays the terminal (the master side) and a shell: a session
// leader on the pseudo-terminal forks the worker into a process group of its
// own, makes it the foreground, and reports each stop, continue and end of
// it. The worker opens the back end on its terminal, shows "ready" and then
// each key it reads on a row of its own ("key97"), and ends at 'q'.
#include "console/terminal_backend.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen.h"

namespace vsx {
namespace {

constexpr int kOpenFailed = 3;
constexpr int kWaitMilliseconds = 5000;
constexpr char kLeaveAlternateScreen[] = "\033[?1049l";
constexpr char kEnterAlternateScreen[] = "\033[?1049h";

void Put(Screen& screen, int row, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    screen.At(static_cast<int>(i) + 1, row).ch = static_cast<std::uint8_t>(text[i]);
  }
}

[[noreturn]] void RunWorker(const char* term) {
  if (term == nullptr) {
    unsetenv("TERM");
  } else {
    setenv("TERM", term, 1);
  }
  setenv("LC_ALL", "C.UTF-8", 1);
  TerminalBackend terminal;
  if (!terminal.Open()) _exit(kOpenFailed);
  Screen screen;
  Put(screen, 1, "ready");
  terminal.Present(screen);
  for (int row = 2;; ++row) {
    const int key = terminal.ReadKey(screen);
    if (key == 'q') break;
    Put(screen, row > kScreenRows ? kScreenRows : row, "key" + std::to_string(key));
    terminal.Present(screen);
  }
  terminal.Close();
  _exit(0);
}

// The session leader: the worker's shell. It reports the worker's pid, then
// each change as two bytes: 'S' stopped, 'C' continued, 'X' and the exit
// code, or 'K' and the signal that ended it.
[[noreturn]] void RunLeader(int slave, int master, int report, const char* term) {
  setsid();
  ioctl(slave, TIOCSCTTY, 0);
  const pid_t worker = fork();
  if (worker == 0) {
    setpgid(0, 0);
    signal(SIGTTOU, SIG_IGN);
    tcsetpgrp(slave, getpgrp());
    signal(SIGTTOU, SIG_DFL);
    close(master);
    close(slave);
    close(report);
    RunWorker(term);
  }
  setpgid(worker, worker);
  close(master);
  [[maybe_unused]] ssize_t n = write(report, &worker, sizeof worker);
  for (;;) {
    int status = 0;
    if (waitpid(worker, &status, WUNTRACED | WCONTINUED) < 0) {
      if (errno == EINTR) continue;
      _exit(1);
    }
    char event[2] = {0, 0};
    if (WIFSTOPPED(status)) {
      event[0] = 'S';
    } else if (WIFCONTINUED(status)) {
      event[0] = 'C';
    } else if (WIFEXITED(status)) {
      event[0] = 'X';
      event[1] = static_cast<char>(WEXITSTATUS(status));
    } else {
      event[0] = 'K';
      event[1] = static_cast<char>(WTERMSIG(status));
    }
    n = write(report, event, sizeof event);
    if (event[0] == 'X' || event[0] == 'K') _exit(0);
  }
}

std::string Event(char kind, int number) {
  std::string event(1, kind);
  event += std::to_string(number);
  return event;
}
std::string Exited(int code) {
  return Event('X', code);
}
std::string Signalled(int sig) {
  return Event('K', sig);
}

class TerminalBackendTest : public ::testing::Test {
 public:
  void Start(const char* term = "xterm") {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    const winsize size{kScreenRows, kScreenColumns, 0, 0};
    ASSERT_EQ(ioctl(master_, TIOCSWINSZ, &size), 0);
    const int slave = open(ptsname(master_), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    ASSERT_EQ(tcgetattr(master_, &initial_), 0);
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    leader_ = fork();
    ASSERT_GE(leader_, 0);
    if (leader_ == 0) {
      close(report[0]);
      RunLeader(slave, master_, report[1], term);
    }
    close(slave);
    close(report[1]);
    events_ = report[0];
    ASSERT_EQ(read(events_, &worker_, sizeof worker_), static_cast<ssize_t>(sizeof worker_));
  }

  void TearDown() override { End(); }

  // Ends both processes and forgets what they sent, ready for a new Start.
  void End() {
    if (worker_ > 0) kill(worker_, SIGKILL);
    if (leader_ > 0) {
      kill(leader_, SIGKILL);
      waitpid(leader_, nullptr, 0);
    }
    if (events_ >= 0) close(events_);
    if (master_ >= 0) close(master_);
    master_ = events_ = -1;
    leader_ = worker_ = -1;
    output_.clear();
    matched_ = 0;
    events_seen_.clear();
  }

  // Reads what the worker sends to its terminal, for up to `milliseconds`
  // or until `stop` holds; false when time ran out first.
  bool Pump(int milliseconds, const std::function<bool()>& stop) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!stop()) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          until - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd fds[2] = {{master_, POLLIN, 0}, {events_, POLLIN, 0}};
      if (poll(fds, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) return false;
      if ((fds[0].revents & POLLIN) != 0) {
        char buffer[4096];
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n > 0) output_.append(buffer, static_cast<std::size_t>(n));
      }
      if ((fds[1].revents & POLLIN) != 0) {
        char event[2];
        if (read(events_, event, sizeof event) == 2) events_seen_.append(event, 2);
      }
    }
    return true;
  }

  // True once `text` came after everything matched before.
  bool Shows(std::string_view text) {
    const bool found =
        Pump(kWaitMilliseconds, [&] { return output_.find(text, matched_) != std::string::npos; });
    if (found) matched_ = output_.find(text, matched_) + text.size();
    return found;
  }

  // The next event of the worker: "S", "C", "X" and the exit code ("X0"),
  // or "K" and the signal.
  std::string NextEvent() {
    Pump(kWaitMilliseconds, [&] { return !events_seen_.empty(); });
    if (events_seen_.empty()) return "none";
    const char kind = events_seen_[0];
    const int number = static_cast<unsigned char>(events_seen_[1]);
    events_seen_.erase(0, 2);
    if (kind == 'X' || kind == 'K') return Event(kind, number);
    return std::string(1, kind);
  }

  void Type(std::string_view bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  void Resize(int columns, int rows) {
    const winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns), 0,
                       0};
    ASSERT_EQ(ioctl(master_, TIOCSWINSZ, &size), 0);
  }

  // Whether the terminal's modes are the ones it had before the worker.
  bool ModesAsFound() {
    termios now{};
    tcgetattr(master_, &now);
    return now.c_iflag == initial_.c_iflag && now.c_oflag == initial_.c_oflag &&
           now.c_lflag == initial_.c_lflag;
  }
  bool Raw() {
    termios now{};
    tcgetattr(master_, &now);
    return (now.c_lflag & (ICANON | ECHO | ISIG)) == 0;
  }

 protected:
  int master_ = -1;
  int events_ = -1;
  pid_t leader_ = -1;
  pid_t worker_ = -1;
  termios initial_{};
  std::string output_;
  std::size_t matched_ = 0;
  std::string events_seen_;
};

struct StopCase {
  const char* name;
  std::function<void(TerminalBackendTest&, pid_t)> stop;
};

// Names the case in test listings instead of its bytes.
void PrintTo(const StopCase& way, std::ostream* out) {
  *out << way.name;
}

class TerminalStopTest : public TerminalBackendTest,
                         public ::testing::WithParamInterface<StopCase> {};

// A stop gives the terminal back as it was found (modes, the normal screen)
// and stops; the continue takes it again and repaints all of it, since the
// shell's screen shows meanwhile, and keys work as before. A second stop
// after the continue does the same.
TEST_P(TerminalStopTest, AStopGivesTheTerminalBackAndTheContinueRepaintsItWhole) {
  Start();
  ASSERT_TRUE(Shows("ready"));
  Type("a");
  ASSERT_TRUE(Shows("key97"));
  ASSERT_TRUE(Raw());

  for (const char* round : {"first", "second"}) {
    SCOPED_TRACE(round);
    GetParam().stop(*this, worker_);
    EXPECT_TRUE(Shows(kLeaveAlternateScreen));
    EXPECT_EQ(NextEvent(), "S");
    EXPECT_TRUE(ModesAsFound());

    kill(worker_, SIGCONT);
    EXPECT_EQ(NextEvent(), "C");
    EXPECT_TRUE(Shows(kEnterAlternateScreen));
    EXPECT_TRUE(Shows("ready"));
    EXPECT_TRUE(Shows("key97"));
    EXPECT_TRUE(Raw());
  }

  Type("b");
  EXPECT_TRUE(Shows("key98"));
  Type("q");
  EXPECT_EQ(NextEvent(), Exited(0));
  EXPECT_TRUE(ModesAsFound());
}

INSTANTIATE_TEST_SUITE_P(
    Ways, TerminalStopTest,
    ::testing::Values(
        StopCase{"KillTstp", [](TerminalBackendTest&, pid_t worker) { kill(worker, SIGTSTP); }},
        // Ctrl+Z arrives as a byte: the terminal's signal keys are off.
        StopCase{"CtrlZ", [](TerminalBackendTest& test, pid_t) { test.Type("\x1a"); }}),
    [](const ::testing::TestParamInfo<StopCase>& way) { return way.param.name; });

// Ctrl+C ends the program as SIGINT does, the terminal given back; the
// Ctrl+\ byte is only a key.
TEST_F(TerminalBackendTest, CtrlCEndsAsSigintDoesAndCtrlBackslashIsAKey) {
  Start();
  ASSERT_TRUE(Shows("ready"));
  Type("\x1c");
  ASSERT_TRUE(Shows("key28"));
  Type("\x03");
  EXPECT_EQ(NextEvent(), Signalled(SIGINT));
  EXPECT_TRUE(Shows(kLeaveAlternateScreen));
  EXPECT_TRUE(ModesAsFound());
}

TEST_F(TerminalBackendTest, TooSmallShowsTheNoticeAndWholeAgainTheScreen) {
  Start();
  ASSERT_TRUE(Shows("ready"));
  Resize(60, 20);
  EXPECT_TRUE(Shows("Please enlarge this terminal to 80x25; it is now 60x20."));
  Resize(kScreenColumns, kScreenRows);
  EXPECT_TRUE(Shows("ready"));
  Type("a");
  EXPECT_TRUE(Shows("key97"));
}

// Without a TERM that can show a full screen the back end refuses before it
// writes anything to the terminal.
// The notice says how to leave, on as many rows as its width needs, and
// Ctrl+C, which it names, leaves while it shows.
TEST_F(TerminalBackendTest, TooSmallNoticeSaysHowToLeaveAndCtrlCLeaves) {
  struct Case {
    int columns;
    int rows;
    std::vector<std::string> shown;  // row by row from row 1
  };
  const Case cases[] = {
      {80, 24, {"Please enlarge this terminal to 80x25; it is now 80x24. Ctrl+C quits."}},
      {60, 20, {"Please enlarge this terminal to 80x25; it is now 60x20.", "Ctrl+C quits."}},
      {20, 10, {"Please enlarge this", "terminal to 80x25;", "it is now 20x10.", "Ctrl+C quits."}},
      {14, 3, {"Enlarge to", "80x25. Ctrl+C", "quits."}},
  };
  Start();
  ASSERT_TRUE(Shows("ready"));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows));
    Resize(c.columns, c.rows);
    for (std::size_t row = 0; row < c.shown.size(); ++row) {
      EXPECT_TRUE(Shows("\033[" + std::to_string(row + 1) + ";1H" + c.shown[row]));
    }
  }
  Type("\x03");
  EXPECT_EQ(NextEvent(), Signalled(SIGINT));
  EXPECT_TRUE(ModesAsFound());
}

TEST_F(TerminalBackendTest, TermUnsetOrDumbIsRefusedWithNothingWritten) {
  for (const char* term : {static_cast<const char*>(nullptr), "dumb", ""}) {
    SCOPED_TRACE(term == nullptr ? "unset" : term);
    Start(term);
    EXPECT_EQ(NextEvent(), Exited(kOpenFailed));
    Pump(100, [] { return false; });
    EXPECT_EQ(output_, "");
    End();
  }
}

}  // namespace
}  // namespace vsx
