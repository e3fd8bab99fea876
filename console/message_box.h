// Single-key answers and message boxes, shared by the commands' screens.
#pragma once

#include <initializer_list>
#include <string_view>

namespace vsx {

// Waits for a key and takes it whole (an extended key's scan code too).
int TakeKey();

// The answer that goes on at a Y/N question: Y in either case.
constexpr bool IsYes(int key) {
  return key == 'Y' || key == 'y';
}

// A box at column 20 from row 10, white on `background`. Lines may view
// temporaries of the calling expression. The key that closes it is taken,
// or left for the command loop.
enum class BoxKey { kLeftUnread, kTaken };
void ShowMessageBox(std::initializer_list<std::string_view> lines, int background, BoxKey key);

}  // namespace vsx
