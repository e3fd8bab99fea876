// The box in which the key commands refuse what was typed: a tone, then an
// error box over the screen until a key is pressed.
#pragma once

#include <span>
#include <string_view>

namespace vsx {

// The boxes, 35 columns wide, for the retry or cancel that follows them.
extern const std::string_view kBadUserNameBox[7];
extern const std::string_view kBadPublicKeyBox[7];
// Nothing to retry: the command ends after it.
extern const std::string_view kBookFullBox[7];
// Add a record: the book ends inside a record, so a record added would
// not read back; or one added did not read back once written.
extern const std::string_view kUnfinishedBookBox[7];
extern const std::string_view kNotReadBackBox[7];
// Delete a record: the record listed was taken out or changed by another
// program meanwhile, so nothing was deleted.
extern const std::string_view kRecordGoneBox[7];

// Sounds the tone, shows `lines` at column 20 from row 10 in white on red,
// and returns the key that closed it (taken; 0 for an extended key).
int ShowRefusal(std::span<const std::string_view> lines);

}  // namespace vsx
