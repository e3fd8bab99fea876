/*
 * Builds a template under TMPDIR, or /tmp when that is unset or empty, and lets mkdtemp fill in
 * its X's.
 */
#include "tests/support/temp_folder.h"

#include <stdlib.h>

#include <cstdlib>

namespace vsx::testing {

std::string NewTempFolder(std::string_view prefix) {
  const char* tmpdir = std::getenv("TMPDIR");
  std::string pattern = tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
  pattern.append("/").append(prefix).append("-XXXXXX");
  if (mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

}  // namespace vsx::testing
