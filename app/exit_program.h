// The one normal way out of the full-screen program, for the command loop's
// Esc and the File menu's Exit alike.
#pragma once

namespace vsx {

// Draws the exit screen and stops the program with exit code 1.
[[noreturn]] void ExitProgram();

}  // namespace vsx
