// The one reset of the records that the shell and the commands share, and of
// the DOS layer's switches, that the tests, the benchmarks and the scripted
// runner start from. The program itself starts from their initial values.
#pragma once

#include "state/command_word.h"
#include "state/main_screen_hooks.h"
#include "state/working_file.h"

namespace vsx {

// No pending command word, the working file as at start-up, and the DOS
// layer's switches at their defaults. The installed main
// screen stays, as the shell installed it.
void ResetProgramState();

}  // namespace vsx
