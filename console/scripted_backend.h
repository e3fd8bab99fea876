// The back end for tests: keys come from a queue, time is virtual (delays
// cost nothing and are recorded), tones are recorded, and every frame the
// program presents is kept as a copy of the screen.
//
// When the program waits for a key and the queue is empty, the back end
// throws `ScriptExhausted` carrying the screen, so a test fails at once and
// never hangs.
#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "console/backend.h"

namespace vsx {

struct ScriptExhausted : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class ScriptedBackend : public ConsoleBackend {
 public:
  struct Tone {
    std::int64_t at;  // virtual milliseconds
    int hertz;        // 0: the tone was switched off
  };
  struct Frame {
    std::int64_t at;
    Screen screen;
  };

  // Queues single key codes.
  void PushKey(int code);
  void PushKeys(std::initializer_list<int> codes);
  // Queues an extended key: 0, then `scanCode`.
  void PushExtended(int scanCode);
  // Queues the bytes of CP437 text as key codes.
  void PushText(std::string_view cp437);
  // Queues `cp437` and Enter.
  void PushLine(std::string_view cp437);
  // Queues text pasted into the terminal (UTF-8). It becomes keys when the
  // program reads it, as a terminal would send it then: marked as pasted
  // while bracketed paste is on, as plain typing (a line break is Enter)
  // while it is off.
  void PushPaste(std::string_view utf8);
  bool BracketedPaste() const { return bracketedPaste_; }
  std::size_t PendingKeys() const { return keys_.size(); }

  const std::vector<Tone>& Tones() const { return tones_; }
  const std::vector<int>& Delays() const { return delays_; }
  const std::vector<Frame>& Frames() const { return frames_; }
  // True when some presented frame shows `utf8` on row `row` (0: any row).
  bool FrameShowed(std::string_view utf8, int row = 0) const;
  void ClearRecords();

  // 0 makes every frame of long work due (see FrameIntervalMilliseconds).
  void SetFrameInterval(int milliseconds) { frameInterval_ = milliseconds; }

  void Present(const Screen& screen) override;
  bool KeyWaiting() override;
  void WaitForKey(const Screen& screen) override;
  int ReadKey(const Screen& screen) override;
  void Sleep(int milliseconds) override;
  void ToneOn(int hertz) override;
  void ToneOff() override;
  std::int64_t NowMilliseconds() override { return now_; }
  int FrameIntervalMilliseconds() override { return frameInterval_; }
  void SetBracketedPaste(bool on) override { bracketedPaste_ = on; }

 private:
  void NeedKey(const Screen& screen);
  // A queued paste at the front becomes its keys.
  void ExpandPaste();
  std::deque<int> keys_;
  // The texts of queued pastes, each standing in `keys_` as kPasteMark.
  std::deque<std::string> pastes_;
  bool bracketedPaste_ = false;
  std::vector<Tone> tones_;
  std::vector<int> delays_;
  std::vector<Frame> frames_;
  std::int64_t now_ = 0;
  int frameInterval_ = 33;
};

}  // namespace vsx
