// The spine of the program: the command loop and the one normal way out.
#pragma once

namespace vsx {

// Waits for keys on the main screen and runs menus and commands; returns
// only by stopping the program.
[[noreturn]] void CommandLoop();

// Draws the exit screen and stops the program with exit code 1.
[[noreturn]] void ExitProgram();

}  // namespace vsx
