// Tests that run another program: without it the test skips, saying which
// program, or fails where every test must run (VSX_NO_SKIPS=1, as in CI).
#pragma once

#include <gtest/gtest.h>

namespace vsx::testing {

// Whether the command `tool` is on PATH.
bool OnPath(const char* tool);
// Whether VSX_NO_SKIPS=1 forbids skipping.
bool NoSkips();

}  // namespace vsx::testing

#define VSX_NEED_TOOL(tool)                                                    \
  do {                                                                         \
    if (!::vsx::testing::OnPath(tool)) {                                       \
      if (::vsx::testing::NoSkips())                                           \
        FAIL() << tool " is not installed, and VSX_NO_SKIPS=1 allows no skip"; \
      GTEST_SKIP() << tool " is not installed";                                \
    }                                                                          \
  } while (false)
