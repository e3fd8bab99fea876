#pragma once

namespace vsx {

// Makes the shell's main screen the one every command returns to.
void InstallShell();

// Start-up: the working file at its start, the main screen, the About box,
// then the command loop. Returns only by stopping the program.
[[noreturn]] void RunProgram();

}  // namespace vsx
