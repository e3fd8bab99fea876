/*
 * Wraps KeyFromDigits for tests: text it rejects raises std::invalid_argument quoting that text,
 * instead of an empty optional.
 */
#include "tests/support/key_text.h"

#include <optional>
#include <stdexcept>
#include <string>

namespace vsx::testing {

KeyBits KeyOf(std::string_view digits) {
  const std::optional<KeyBits> key = KeyFromDigits(digits);
  if (!key) throw std::invalid_argument("not a key: " + std::string(digits));
  return *key;
}

}  // namespace vsx::testing
