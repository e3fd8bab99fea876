#pragma once

#include <string>

namespace vsx {

// Makes the shell's main screen the one every command returns to, with the
// personal data it shows read.
void InstallShell();

// Start-up: the working file at its start, the main screen, the About box,
// then the command loop. Returns only by stopping the program.
[[noreturn]] void RunProgram();
// The same with `hostFile` (a host path, byte for byte) opened after the
// About box, as Open file would open it; empty for none.
[[noreturn]] void RunProgramOn(const std::string& hostFile);

}  // namespace vsx
