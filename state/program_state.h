// The records that the shell and the commands share, and the one reset of
// all of them that tests, benchmarks and the scripted runner start from.
#pragma once

#include "state/command_word.h"
#include "state/main_screen_hooks.h"
#include "state/picker_slots.h"
#include "state/working_file.h"

namespace vsx {

// No pending command word, the working file as at start-up, empty picker
// slots, and the DOS layer's switches at their defaults. The installed main
// screen stays, as the shell installed it.
void ResetProgramState();

}  // namespace vsx
