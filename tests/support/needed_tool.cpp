/*
 * Asks the shell whether a tool exists and the environment whether a missing one may skip its
 * test.
 */
#include "tests/support/needed_tool.h"

#include <cstdlib>
#include <string>

namespace vsx::testing {

bool OnPath(const char* tool) {
  return std::system(("command -v '" + std::string(tool) + "' >/dev/null 2>&1").c_str()) == 0;
}

bool NoSkips() {
  const char* value = std::getenv("VSX_NO_SKIPS");
  return value != nullptr && std::string(value) == "1";
}

}  // namespace vsx::testing
