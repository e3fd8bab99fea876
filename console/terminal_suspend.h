// Stopping and going on again, as a shell's job control asks.
//
// SIGTSTP (the suspend key, or `kill -TSTP`) gives the terminal back as the
// terminal safety does on the way out (terminal_safety.h) and stops the
// program's process group, as the terminal's own suspend key would; a shell
// script around the program stops with it. Once the program goes on again,
// and on every SIGCONT, `kWakeContinued` is written to the wake descriptor,
// so that the back end takes the terminal again and repaints it whole.
#pragma once

namespace vsx {

// The byte a continue writes to the wake descriptor.
inline constexpr char kWakeContinued = 2;

// Installs the SIGTSTP and SIGCONT handlers; a SIGTSTP that the caller chose
// to ignore stays ignored. `wakeFd` must not block.
void ArmTerminalSuspend(int wakeFd);

// Puts the earlier dispositions back.
void DisarmTerminalSuspend();

}  // namespace vsx
