// The live part of the Decrypt File screen: the key check animation and its
// verdict, then, while the body is decrypted, the two data panes, the four
// tell-tale indicators, the class of the last decrypted byte and the
// progress fields.
//
// A byte costs a few stores: the screen after byte k depends only on k and
// the byte pairs of the last pane cycle (the wider pane's 142), so the
// monitor keeps those and draws them when a frame is due. `Flush`
// brings the screen model up to date; it must run before anything else is
// drawn or waited for (`ShowFinished` runs it).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace vsx {

// Slides the two key boxes together and shows the verdict, with its tones
// and pauses; returns when the verdict display has finished.
void AnimateKeyCheck(bool keysMatch);

// The panes and progress of one decrypt's body, which keeps what a frame
// needs: the byte pairs of the last pane cycle and how far the screen
// model has drawn them. One lives for each Decrypt File screen.
class DecryptMonitor {
 public:
  // The pane that cycles slowest bounds how many recent pairs a frame needs.
  static constexpr std::size_t kRecentPairs = 256;

  // Puts both pane cursors at their start; draws nothing.
  void StartBody();

  // One body byte. `bytesDone` already counts it (1 for the first);
  // `fileSize` is the length of the whole encrypted file, header included,
  // and greater than 0.
  void ShowByte(std::uint8_t encrypted, std::uint8_t decrypted, std::int64_t bytesDone,
                std::int64_t fileSize);

  // The same as `ShowByte` for each pair in order; `bytesDone` counts the
  // last pair. `encrypted` and `decrypted` have the same length.
  void ShowBytes(std::span<const std::uint8_t> encrypted, std::span<const std::uint8_t> decrypted,
                 std::int64_t bytesDone, std::int64_t fileSize);

  // Draws every byte shown so far into the screen model.
  void Flush();

  // Flushes, then writes "Done:  100%" in the colour in force.
  void ShowFinished();

 private:
  // Bytes between two looks at the clock on the byte-at-a-time road.
  static constexpr int kBytesPerFrameCheck = 4096;

  void FlushIfFrameDue();

  std::int64_t shown_ = 0;  // bytes handed to the monitor
  std::int64_t drawn_ = 0;  // bytes whose drawing is in the screen model
  std::int64_t fileSize_ = 1;
  // Pair j (1-based) sits at j % kRecentPairs.
  std::array<std::uint8_t, kRecentPairs> encrypted_{};
  std::array<std::uint8_t, kRecentPairs> decrypted_{};
  int untilFrameCheck_ = kBytesPerFrameCheck;
};

}  // namespace vsx
