// The one reset of the records that the shell and the commands share, of
// the console's screen model, and of the DOS layer's switches, caches and
// lock-wait notice, that the tests, the benchmarks and the scripted runner
// start from. The program itself starts from their initial values. What
// has an owner (the installed main screen, console back end and drive
// root) is its owner's to set and take away.
#pragma once

#include "state/command_word.h"
#include "state/main_screen_hooks.h"
#include "state/working_file.h"

namespace vsx {

// No pending command word, the working file as at start-up, a black
// console, the DOS layer's switches at their defaults, no folder counted
// as swept, and a lock wait silent.
void ResetProgramState();

}  // namespace vsx
