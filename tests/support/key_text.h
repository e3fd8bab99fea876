// Keys that tests write as text.
#pragma once

#include <string_view>

#include "keys/bits/key_bits.h"

namespace vsx::testing {

// The key of 64 digits 0 and 1, as files and screens write it. Text that is
// no such key is a mistake in the test and throws.
KeyBits KeyOf(std::string_view digits);

}  // namespace vsx::testing
