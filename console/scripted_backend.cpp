/*
 * Plays a console from memory: queued codes feed the reads, while frames and tones are stamped
 * with a clock that only Sleep moves. A paste waits as one mark in the key queue, its text in a
 * second queue, and ReadKey expands it before taking a code, so the paste mode at reading time
 * decides how it decodes. Marks and texts must keep the same order and number.
 */
#include "console/scripted_backend.h"

#include "console/console.h"
#include "console/key_decoder.h"

namespace vsx {
namespace {

// Long animations present many frames; the newest ones are what tests ask
// about, so the oldest half goes once this many are kept.
constexpr std::size_t kFrameLimit = 4096;

// Stands in the key queue for a paste; no key code is negative.
constexpr int kPasteMark = -1;

}  // namespace

void ScriptedBackend::PushKey(int code) {
  keys_.push_back(code);
}

void ScriptedBackend::PushKeys(std::initializer_list<int> codes) {
  for (const int code : codes) keys_.push_back(code);
}

void ScriptedBackend::PushExtended(int scanCode) {
  keys_.push_back(0);
  keys_.push_back(scanCode);
}

void ScriptedBackend::PushText(std::string_view cp437) {
  // Without the cast, a signed char would turn byte 0xFF into -1, the paste mark.
  for (const char c : cp437) keys_.push_back(static_cast<std::uint8_t>(c));
}

void ScriptedBackend::PushLine(std::string_view cp437) {
  PushText(cp437);
  keys_.push_back(kKeyEnter);
}

void ScriptedBackend::PushPaste(std::string_view utf8) {
  keys_.push_back(kPasteMark);
  pastes_.emplace_back(utf8);
}

void ScriptedBackend::ExpandPaste() {
  // Loops because a paste may yield no keys, as an empty one does, which can bring another mark to
  // the front.
  while (!keys_.empty() && keys_.front() == kPasteMark) {
    keys_.pop_front();
    std::string bytes = pastes_.front();
    pastes_.pop_front();
    if (bracketedPaste_) bytes = "\033[200~" + bytes + "\033[201~";
    KeyDecoder decoder;
    std::vector<int> keys;
    DecodeKeys(decoder, bytes, 0, keys);
    // A lone Esc at the end is settled as time passes.
    DecodeKeys(decoder, {}, kEscTimeoutMilliseconds, keys);
    // Goes in at the front, so pasted keys are read before those queued after the paste.
    keys_.insert(keys_.begin(), keys.begin(), keys.end());
  }
}

bool ScriptedBackend::FrameShowed(std::string_view utf8, int row) const {
  for (const Frame& frame : frames_) {
    if (row == 0) {
      if (ScreenText(frame.screen).find(utf8) != std::string::npos) return true;
    } else if (RowText(frame.screen, row).find(utf8) != std::string::npos) {
      return true;
    }
  }
  return false;
}

void ScriptedBackend::ClearRecords() {
  // The clock and the queued keys stay as they are, so later records carry on from the current
  // virtual time.
  tones_.clear();
  delays_.clear();
  frames_.clear();
}

void ScriptedBackend::Present(const Screen& screen) {
  // At 4096 frames the oldest 2048 go, so an index into the frames does not stay with one frame.
  if (frames_.size() == kFrameLimit)
    frames_.erase(frames_.begin(), frames_.begin() + kFrameLimit / 2);
  frames_.push_back(Frame{now_, screen});
}

bool ScriptedBackend::KeyWaiting() {
  return !keys_.empty();
}

void ScriptedBackend::NeedKey(const Screen& screen) {
  if (keys_.empty()) {
    throw ScriptExhausted("the script ran out of keys while the program waited for one; screen:\n" +
                          ScreenText(screen));
  }
}

void ScriptedBackend::WaitForKey(const Screen& screen) {
  NeedKey(screen);
}

int ScriptedBackend::ReadKey(const Screen& screen) {
  ExpandPaste();
  // Checked after the expansion, which can leave the queue empty.
  NeedKey(screen);
  const int code = keys_.front();
  keys_.pop_front();
  return code;
}

void ScriptedBackend::Sleep(int milliseconds) {
  delays_.push_back(milliseconds);
  now_ += milliseconds;
}

void ScriptedBackend::ToneOn(int hertz) {
  tones_.push_back(Tone{now_, hertz});
}

void ScriptedBackend::ToneOff() {
  tones_.push_back(Tone{now_, 0});
}

}  // namespace vsx
