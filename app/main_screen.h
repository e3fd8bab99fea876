#pragma once

namespace vsx {

// The main screen as the shell draws it; installed as `DrawMainScreen` and
// `RestoreMenuArea` (state/main_screen_hooks.h) by `InstallShell`.
void PaintMainScreen();
void PaintMenuArea();

}  // namespace vsx
