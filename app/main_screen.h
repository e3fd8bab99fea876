#pragma once

namespace vsx {

// The main screen as the shell draws it; installed as `DrawMainScreen` and
// `RestoreMenuArea` (state/main_screen_hooks.h) by `InstallShell`.
void PaintMainScreen();
void PaintMenuArea();

// Reads c:\vsx10\pdata.dat for the Personal Information box, which both
// paint from what was read last, so that no repaint opens a file; a failed
// read is a run-time error. Installed as `PersonalDataChanged`.
void ReadPersonalInformation();

}  // namespace vsx
