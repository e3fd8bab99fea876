// What the encrypt command draws: its confirmation, the Encrypting File box
// with its progress line, and its message boxes.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace vsx {

void DrawEncryptConfirmation();
// The empty box; values are written in yellow from then on.
void DrawEncryptingBox();

// The progress line's labels and zero values in white; leaves yellow.
void DrawProgressStart();
// Percentage and count for `done` of `total` bytes, in yellow.
void DrawProgress(std::int64_t done, std::int64_t total);

// Message boxes at column 20 from row 10, white on `background`. Lines may
// view temporaries of the calling expression.
enum class BoxKey { kLeftUnread, kTaken };
void ShowMessageBox(std::initializer_list<std::string_view> lines, int background, BoxKey key);

void ShowAlreadyEncryptedBox();
void ShowNoOpenFileBox();
void ShowRecipientKeyBox();
void ShowNameInUseBox();
// A user name that holds the byte the name shift turns into the header's
// separator.
void ShowUnwritableNameBox();
// An extension that holds the separator itself.
void ShowUnwritableExtensionBox();

// Waits for a key and takes it whole (an extended key's scan code too).
int TakeKey();

}  // namespace vsx
