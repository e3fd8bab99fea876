// The one seam between the console and the world: a back end shows the
// screen model, delivers key codes, keeps time and sounds tones.
//
// Exactly one back end is installed at a time. `main` installs the terminal;
// tests install the scripted one.
#pragma once

#include <cstdint>

#include "console/screen.h"

namespace vsx {

class ConsoleBackend {
 public:
  virtual ~ConsoleBackend() = default;

  // Brings the visible screen up to date with the model.
  virtual void Present(const Screen& screen) = 0;
  // True when a key code can be read without waiting.
  virtual bool KeyWaiting() = 0;
  // Blocks until a key code is ready, without taking it.
  virtual void WaitForKey(const Screen& screen) = 0;
  // The next key code (DOS codes: an extended key is 0 and then its scan
  // code, each a separate call). Blocks until one is ready.
  virtual int ReadKey(const Screen& screen) = 0;
  virtual void Sleep(int milliseconds) = 0;
  virtual void ToneOn(int hertz) = 0;
  virtual void ToneOff() = 0;
  // Milliseconds on a monotonic clock.
  virtual std::int64_t NowMilliseconds() = 0;
  // The shortest time between two frames of long work; 0 makes every frame
  // due (tests that check each step of a progress display).
  virtual int FrameIntervalMilliseconds() { return 33; }
  // While on, the terminal marks pasted text, which then arrives as typed
  // keys without its line breaks (see key_decoder.h). The console turns it
  // on while it reads a typed line.
  virtual void SetBracketedPaste(bool on) { static_cast<void>(on); }
};

// Installs `backend` (not owned) and returns the previous one. A null back
// end, which shows nothing and has no keys, fills the slot until then.
ConsoleBackend* InstallConsoleBackend(ConsoleBackend* backend);
ConsoleBackend& CurrentConsoleBackend();

}  // namespace vsx
