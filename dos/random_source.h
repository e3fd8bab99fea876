// Where the program's random numbers come from: the operating system's
// random source, or one a test puts in its place so that what is drawn
// (key digits, pauses) is known in advance.
#pragma once

#include <functional>

namespace vsx {

// A whole number drawn uniformly from 0 to `bound` - 1; `bound` is at least 1.
int RandomBelow(int bound);

// Puts `source` in place of the system's; an empty one brings the system's
// back. Only for tests: the switch is not guarded against other threads.
using RandomSource = std::function<int(int bound)>;
void UseRandomSource(RandomSource source);

}  // namespace vsx
