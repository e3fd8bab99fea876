// What the encrypt command draws: its confirmation, the Encrypting File box
// with its progress line, and its message boxes.
#pragma once

#include <cstdint>

namespace vsx {

void DrawEncryptConfirmation();
// The empty box; values are written in yellow from then on.
void DrawEncryptingBox();

// The progress line's labels and zero values in white; leaves yellow.
void DrawProgressStart();
// Percentage and count for `done` of `total` bytes, in yellow.
void DrawProgress(std::int64_t done, std::int64_t total);

void ShowAlreadyEncryptedBox();
void ShowNoOpenFileBox();
void ShowRecipientKeyBox();
void ShowNameInUseBox();
// A user name that holds the byte the name shift turns into the header's
// separator.
void ShowUnwritableNameBox();
// An extension that holds the separator itself.
void ShowUnwritableExtensionBox();

}  // namespace vsx
