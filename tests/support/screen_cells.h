// Reading cells of a screen, current or presented, as text a test can
// compare with what it expects.
#pragma once

#include <string>

#include "console/screen.h"

namespace vsx::testing {

// UTF-8 text of `length` cells of `screen` from column,row; to the end of
// the row when `length` is 0.
std::string CellText(const Screen& screen, int column, int row, int length = 0);

}  // namespace vsx::testing
