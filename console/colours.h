#pragma once

namespace vsx {

// Console colour numbers. Adding kBlink to a text colour makes it blink; a
// background takes only the low three bits, so kLightGrey and 15 show alike.
inline constexpr int kBlack = 0;
inline constexpr int kBlue = 1;
inline constexpr int kGreen = 2;
inline constexpr int kRed = 4;
inline constexpr int kLightGrey = 7;
inline constexpr int kLightGreen = 10;
inline constexpr int kLightRed = 12;
inline constexpr int kYellow = 14;
inline constexpr int kWhite = 15;
inline constexpr int kBlink = 128;

}  // namespace vsx
