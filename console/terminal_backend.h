// The console on a real terminal, through /dev/tty.
//
// How `main` uses it:
//
//   vsx::TerminalBackend terminal;
//   std::string error;
//   if (!terminal.Open(error)) { print error; return 2; }
//   vsx::InstallConsoleBackend(&terminal);
//   ... run the program, catching ProgramStop and RunTimeError ...
//   terminal.Close();                      // before anything is printed
//   vsx::InstallConsoleBackend(nullptr);
//   print the farewell or error line; return the code;
//
// `Open` also arms the terminal safety (terminal_safety.h) and the stop and
// continue handling (terminal_suspend.h), so signals, an uncaught exception,
// a SIGXFSZ and job control need nothing more from `main`; `Close` (or the
// destructor) restores the terminal and disarms both.
#pragma once

#include <termios.h>

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "base/refusable.h"
#include "console/backend.h"
#include "console/key_decoder.h"
#include "console/screen.h"
#include "console/terminal_output.h"

namespace vsx {

class TerminalBackend : public ConsoleBackend {
 public:
  TerminalBackend() = default;
  TerminalBackend(const TerminalBackend&) = delete;
  TerminalBackend& operator=(const TerminalBackend&) = delete;
  ~TerminalBackend() override;

  // Takes over the terminal: raw mode, the alternate screen, no line wrap,
  // Alt sent as an Esc prefix. Refused, with a reason, when there is no
  // terminal to take or TERM (unset, "dumb") says it cannot show a full
  // screen; nothing is written to it then.
  Refusable<Done> Open();
  // Gives the terminal back as it was found and drops unread input.
  void Close();

  void Present(const Screen& screen) override;
  bool KeyWaiting() override;
  void WaitForKey(const Screen& screen) override;
  int ReadKey(const Screen& screen) override;
  void Sleep(int milliseconds) override;
  void ToneOn(int hertz) override;
  void ToneOff() override;
  std::int64_t NowMilliseconds() override;
  void SetBracketedPaste(bool on) override;

 private:
  // Waits up to `timeoutMs` (-1: without limit) for input or a resize and
  // takes what came, settling a pending Esc whose time is up.
  void Pump(int timeoutMs);
  void ReadInput();
  // Queues decoded keys; Ctrl+C and Ctrl+Z act at once instead.
  void TakeKeys(const std::vector<int>& keys);
  void CheckSize();
  // After a stop: raw mode, the alternate screen, and a whole repaint due.
  void TakeBack();
  void Show(const Screen& screen);
  // False when the terminal was given back (or hung up) before all went.
  bool Send(std::string_view bytes);
  // Milliseconds until a pending Esc is settled; -1 when none is pending.
  int EscTimeoutLeft();
  [[noreturn]] void HangUp();

  int fd_ = -1;
  termios saved_{};
  termios raw_{};
  TerminalOutputMode mode_;
  KeyDecoder decoder_;
  std::deque<int> keys_;
  std::int64_t lastByteAt_ = 0;
  std::int64_t lastPollAt_ = 0;
  std::int64_t lastBellAt_ = -1'000'000;
  // What the terminal shows (valid once a frame went out since the last
  // clear) and the latest screen the program presented.
  Screen shown_;
  bool shownValid_ = false;
  Screen latest_;
  bool latestValid_ = false;
  // While the terminal is too small only a notice shows, and keys typed
  // blind are dropped.
  bool tooSmall_ = false;
  bool hungUp_ = false;
  bool bracketedPaste_ = false;
  int columns_ = 0;
  int rows_ = 0;
  std::string out_;
};

}  // namespace vsx
