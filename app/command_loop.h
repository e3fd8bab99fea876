// The spine of the program: the command word, the command loop and the one
// normal way out.
#pragma once

#include <string>

namespace vsx {

// The pending command, named by the menu that stored it; empty when none.
// Only the menus store a word and only the command loop clears it.
extern std::string CommandWord;

// Waits for keys on the main screen and runs menus and commands; returns
// only by stopping the program.
[[noreturn]] void CommandLoop();

// Draws the exit screen and stops the program with exit code 1.
[[noreturn]] void ExitProgram();

}  // namespace vsx
