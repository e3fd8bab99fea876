#include "console/terminal_backend.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/console.h"
#include "console/terminal_safety.h"
#include "console/terminal_suspend.h"

namespace vsx {
namespace {

// Alternate screen (saving the cursor), "meta sends escape" on, the
// terminal's own line wrap off: wrapping and scrolling happen in the model
// only, and the last cell can be written without a scroll. Only modes that
// are set and reset are used: saving and restoring a private mode is
// xterm's own, and another terminal may take it for something else (a
// scroll region, a cursor save).
constexpr char kTakeOver[] = "\033[?1049h\033[?1036h\033[?7l\033[0m\033[2J";
// The way back, in the opposite order; also what a signal handler writes.
// Bracketed paste is off again whether or not a typed line had it on, and
// "meta sends escape" off, as terminals start.
constexpr char kGiveBack[] =
    "\033[?2004l\033[0m\033(B\033[2J\033[H\033[?7h\033[?25h\033[?1036l\033[?1049l";
constexpr char kBracketedPasteOn[] = "\033[?2004h";
constexpr char kBracketedPasteOff[] = "\033[?2004l";
constexpr char kClear[] = "\033[0m\033(B\033[2J";

constexpr int kBellGapMilliseconds = 250;
// With the terminal's signal keys off these arrive as keys; they act as
// the signal keys would, and never reach a screen.
constexpr int kCtrlC = 3;
constexpr int kCtrlZ = 26;

// SIGWINCH and SIGCONT only write a byte here; the pump sees it beside the
// terminal. Global, as a signal handler can reach nothing else; the open
// back end makes the pipe and closes it again.
int wakePipe[2] = {-1, -1};
struct sigaction previousWinch {};
constexpr char kWakeResized = 1;

void OnResize(int) {
  const int savedErrno = errno;
  [[maybe_unused]] const ssize_t n = write(wakePipe[1], &kWakeResized, 1);
  errno = savedErrno;
}

// The full-screen program needs a terminal that understands cursor moves
// and colours; one that says it has none is refused before anything is
// written to it.
Refusable<Done> FullScreenTerminal() {
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') {
    return Refused(std::string("TERM is not set; the program needs a full-screen terminal"));
  }
  if (std::strcmp(term, "dumb") == 0) {
    return Refused(std::string("TERM is dumb; the program needs a full-screen terminal"));
  }
  return Done{};
}

// `text` broken at blanks into rows of at most `columns`, a word longer
// than a row cut to it.
std::vector<std::string> Wrapped(std::string_view text, std::size_t columns) {
  std::vector<std::string> rows;
  std::string row;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(at, std::min(end - at, columns));
    if (!row.empty() && row.size() + 1 + word.size() > columns)
      rows.push_back(std::exchange(row, {}));
    if (!row.empty()) row += ' ';
    row += word;
    at = end + 1;
  }
  if (!row.empty()) rows.push_back(row);
  return rows;
}

// What shows in place of the screen while the terminal is smaller than it,
// row by row: the size wanted and the size it has, and the way out, since
// no key typed blind reaches the screen beneath. Shorter where the rows are
// too few, and cut where even that does not fit.
std::vector<std::string> TooSmallNotice(int columns, int rows) {
  const auto width = static_cast<std::size_t>(columns);
  const auto height = static_cast<std::size_t>(rows);
  std::vector<std::string> notice =
      Wrapped("Please enlarge this terminal to 80x25; it is now " + std::to_string(columns) + "x" +
                  std::to_string(rows) + ". Ctrl+C quits.",
              width);
  if (notice.size() > height) notice = Wrapped("Enlarge to 80x25. Ctrl+C quits.", width);
  if (notice.size() > height) notice.resize(height);
  return notice;
}

std::string SystemError(const char* what) {
  return std::string(what) + ": " + std::strerror(errno);
}

}  // namespace

TerminalBackend::~TerminalBackend() {
  Close();
}

Refusable<Done> TerminalBackend::Open() {
  if (fd_ >= 0) return Done{};
  if (Refusable<Done> terminal = FullScreenTerminal(); !terminal) return terminal;
  fd_ = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd_ < 0) return Refused(SystemError("cannot open the terminal /dev/tty"));
  if (tcgetattr(fd_, &saved_) != 0) {
    std::string why = SystemError("cannot read the terminal's modes");
    close(fd_);
    fd_ = -1;
    return Refused(std::move(why));
  }
  if (pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    std::string why = SystemError("cannot make a pipe for resize and continue notices");
    close(fd_);
    fd_ = -1;
    return Refused(std::move(why));
  }
  struct sigaction winch {};
  winch.sa_handler = OnResize;
  sigemptyset(&winch.sa_mask);
  winch.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &winch, &previousWinch);

  mode_ =
      DetectTerminalOutputMode(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"),
                               std::getenv("TERM"), std::getenv("COLORTERM"));

  // Armed before the modes change, so no moment is left uncovered.
  ArmTerminalSafety(fd_, saved_, kGiveBack);
  ArmTerminalSuspend(wakePipe[1]);
  raw_ = saved_;
  raw_.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                         IXON | IXOFF | IXANY);
  raw_.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw_.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw_.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw_.c_cflag |= CS8;
  raw_.c_cc[VMIN] = 1;
  raw_.c_cc[VTIME] = 0;
  if (tcsetattr(fd_, TCSANOW, &raw_) != 0) {
    std::string why = SystemError("cannot set the terminal's modes");
    DisarmTerminalSafety();
    Close();
    return Refused(std::move(why));
  }
  Send(kTakeOver);
  lastByteAt_ = NowMilliseconds();
  hungUp_ = false;
  columns_ = rows_ = 0;
  CheckSize();
  return Done{};
}

void TerminalBackend::Close() {
  if (fd_ < 0) return;
  // Drop what the terminal still sends: the rest of a key pressed as the
  // program ended must not reach the shell.
  const std::int64_t until = NowMilliseconds() + kEscTimeoutMilliseconds;
  while (!hungUp_) {
    const std::int64_t left = until - NowMilliseconds();
    pollfd p{fd_, POLLIN, 0};
    const int wait = KeyDecoderPending(decoder_) && left > 0 ? static_cast<int>(left) : 0;
    if (poll(&p, 1, wait) <= 0 || (p.revents & POLLIN) == 0) break;
    char buffer[256];
    const ssize_t n = read(fd_, buffer, sizeof buffer);
    if (n <= 0) break;
    std::vector<int> ignored;
    DecodeKeys(decoder_, std::string_view(buffer, static_cast<std::size_t>(n)), 0, ignored);
  }
  RestoreTerminalNow();
  DisarmTerminalSafety();
  DisarmTerminalSuspend();
  sigaction(SIGWINCH, &previousWinch, nullptr);
  for (int& end : wakePipe) {
    if (end >= 0) close(end);
    end = -1;
  }
  close(fd_);
  fd_ = -1;
  decoder_ = KeyDecoder{};
  keys_.clear();
  shownValid_ = false;
}

std::int64_t TerminalBackend::NowMilliseconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000;
}

void TerminalBackend::HangUp() {
  // The terminal went away. End as its hang-up signal would; where that
  // signal is ignored, end the program normally instead of spinning on a
  // dead descriptor.
  hungUp_ = true;
  RestoreTerminalNow();
  std::raise(SIGHUP);
  throw ProgramStop{1, {}};
}

bool TerminalBackend::Send(std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // Given back by a stop: the rest would land on the shell's screen. The
    // pump takes the terminal again and repaints once the program goes on.
    if (hungUp_ || !TerminalRestoreOwed()) return false;
    const ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      HangUp();
    }
  }
  return true;
}

int TerminalBackend::EscTimeoutLeft() {
  if (!KeyDecoderPending(decoder_)) return -1;
  const std::int64_t left = kEscTimeoutMilliseconds - (NowMilliseconds() - lastByteAt_);
  // One more millisecond, so that the timeout has surely passed on waking.
  return static_cast<int>(std::max<std::int64_t>(0, left + 1));
}

void TerminalBackend::ReadInput() {
  char buffer[256];
  const ssize_t n = read(fd_, buffer, sizeof buffer);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (n <= 0) HangUp();
  const std::int64_t now = NowMilliseconds();
  std::vector<int> keys;
  DecodeKeys(decoder_, std::string_view(buffer, static_cast<std::size_t>(n)), now - lastByteAt_,
             keys);
  lastByteAt_ = now;
  TakeKeys(keys);
}

void TerminalBackend::TakeKeys(const std::vector<int>& keys) {
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const int key = keys[i];
    if (key == kCtrlC) {
      InterruptFromKeyboard();
    } else if (key == kCtrlZ) {
      // The handler gives the terminal back and stops; the pump takes it
      // again once the program goes on.
      std::raise(SIGTSTP);
    } else if (!tooSmall_) {
      keys_.push_back(key);
      // An extended key's scan code is no key of its own (Ctrl+@ is 0, 3).
      if (key == 0 && i + 1 < keys.size()) keys_.push_back(keys[++i]);
    } else if (key == 0) {
      ++i;
    }
  }
}

void TerminalBackend::Pump(int timeoutMs) {
  pollfd fds[2] = {{fd_, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
  const int ready = poll(fds, 2, timeoutMs);
  lastPollAt_ = NowMilliseconds();
  // Any failure but a signal would repeat at once: waiting would spin.
  if (ready < 0 && errno != EINTR) HangUp();
  if (ready > 0) {
    if ((fds[1].revents & POLLIN) != 0) {
      char drain[64];
      bool continued = false;
      ssize_t n = 0;
      while ((n = read(wakePipe[0], drain, sizeof drain)) > 0) {
        continued =
            continued || std::memchr(drain, kWakeContinued, static_cast<std::size_t>(n)) != nullptr;
      }
      if (continued) TakeBack();
      CheckSize();
    }
    if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0) ReadInput();
  }
  if (KeyDecoderPending(decoder_)) {
    std::vector<int> keys;
    DecodeKeys(decoder_, {}, lastPollAt_ - lastByteAt_, keys);
    TakeKeys(keys);
  }
}

void TerminalBackend::SetBracketedPaste(bool on) {
  if (on == bracketedPaste_) return;
  bracketedPaste_ = on;
  Send(on ? kBracketedPasteOn : kBracketedPasteOff);
}

void TerminalBackend::TakeBack() {
  // No second stop may come between the look and the take-over: the
  // terminal would be taken over twice, or left given back.
  sigset_t stop;
  sigset_t before;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_BLOCK, &stop, &before);
  const bool givenBack = !TerminalRestoreOwed();
  if (givenBack) ArmTerminalSafety(fd_, saved_, kGiveBack);
  // Also after a stop the program did not see (SIGSTOP): the shell has set
  // its own modes meanwhile.
  tcsetattr(fd_, TCSANOW, &raw_);
  if (givenBack) {
    Send(kTakeOver);
    if (bracketedPaste_) Send(kBracketedPasteOn);
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
  // The terminal shows the shell's screen or a cleared one: all of it anew.
  columns_ = rows_ = 0;
}

void TerminalBackend::CheckSize() {
  int columns = kScreenColumns;
  int rows = kScreenRows;
  winsize size{};
  if (ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    columns = size.ws_col;
    rows = size.ws_row;
  }
  const bool changed = columns != columns_ || rows != rows_;
  columns_ = columns;
  rows_ = rows;
  if (!changed) return;
  shownValid_ = false;
  out_ = kClear;
  tooSmall_ = columns < kScreenColumns || rows < kScreenRows;
  if (tooSmall_) {
    keys_.clear();
    const std::vector<std::string> notice = TooSmallNotice(columns, rows);
    for (std::size_t row = 0; row < notice.size(); ++row) {
      out_ += "\033[" + std::to_string(row + 1) + ";1H" + notice[row];
    }
    // A screen reader reads the notice from where the cursor stands.
    if (CursorOnFocus()) out_ += "\033[1;1H";
    Send(out_);
    return;
  }
  Send(out_);
  if (latestValid_) Show(latest_);
}

void TerminalBackend::Show(const Screen& screen) {
  latest_ = screen;
  latestValid_ = true;
  if (tooSmall_) return;
  out_.clear();
  AppendScreenUpdate(out_, shownValid_ ? &shown_ : nullptr, screen, mode_);
  shownValid_ = Send(out_);
  shown_ = screen;
}

void TerminalBackend::Present(const Screen& screen) {
  // A resize that arrived during long work is taken first, so the frame
  // goes out against what the terminal really shows.
  Pump(0);
  Show(screen);
}

bool TerminalBackend::KeyWaiting() {
  // Long work asks often; one look a millisecond is enough to keep keys
  // and resizes timely without a system call per question.
  if (keys_.empty() && NowMilliseconds() != lastPollAt_) Pump(0);
  return !keys_.empty();
}

void TerminalBackend::WaitForKey(const Screen& screen) {
  latest_ = screen;
  latestValid_ = true;
  while (keys_.empty()) Pump(EscTimeoutLeft());
}

int TerminalBackend::ReadKey(const Screen& screen) {
  WaitForKey(screen);
  const int key = keys_.front();
  keys_.pop_front();
  return key;
}

void TerminalBackend::Sleep(int milliseconds) {
  const std::int64_t until = NowMilliseconds() + milliseconds;
  for (;;) {
    const std::int64_t left = until - NowMilliseconds();
    if (left <= 0) return;
    int wait = static_cast<int>(left);
    const int esc = EscTimeoutLeft();
    if (esc >= 0) wait = std::min(wait, esc);
    Pump(wait);
  }
}

void TerminalBackend::ToneOn(int) {
  // A bell is all a terminal has; a run of short tones rings once.
  const std::int64_t now = NowMilliseconds();
  if (now - lastBellAt_ < kBellGapMilliseconds) return;
  lastBellAt_ = now;
  Send("\a");
}

void TerminalBackend::ToneOff() {}

}  // namespace vsx
