// Puts the terminal back on every way out of the program.
//
// Once armed, a normal end (`DisarmTerminalSafety` after the back end's own
// restore), an uncaught exception and the fatal signals all leave the
// terminal as it was found: the prepared reset bytes are written, the saved
// modes set again, and input still on its way dropped. A fatal signal is then
// raised again with its default action, so the exit status still tells it.
#pragma once

#include <termios.h>

#include <string_view>

namespace vsx {

// Records what a restore needs and installs the handlers: INT, QUIT, TERM,
// HUP, PIPE, ABRT, SEGV, BUS, FPE and ILL, and `std::set_terminate`. SIGXFSZ
// is ignored so that a file-size limit becomes a write error. `reset` must
// fit in 256 bytes.
void ArmTerminalSafety(int ttyFd, const termios& saved, std::string_view reset);

// Writes the reset bytes, sets the saved modes and drops pending input; safe
// in a signal handler, and does nothing once done or when not armed.
void RestoreTerminalNow();

// Ctrl+C, which reaches the program as a key: ends the process group as
// the terminal's interrupt key would, through the SIGINT handler. The
// terminal is given back first, while the program still holds it, so that
// a shell woken by the end of a script around the program finds it in
// order. Does nothing where SIGINT was ignored at arming.
void InterruptFromKeyboard();

// True from arming until the terminal was given back; the back end sends
// nothing to a terminal it gave back, and takes it again (arming anew) once
// the program goes on after a stop.
bool TerminalRestoreOwed();

// Puts the earlier signal dispositions and terminate handler back.
void DisarmTerminalSafety();

}  // namespace vsx
