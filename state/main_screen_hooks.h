// The main screen belongs to the shell, but every command returns to it.
// Commands reach it through these procedures, which the shell fills at
// start-up, so that no command library links the shell.
#pragma once

namespace vsx {

// The full main screen from a cleared screen; leaves 14 on 1 in force.
void DrawMainScreen();
// Repaints the top rows, the banner and the personal information box;
// leaves the rest of the screen and the cursor as they are.
void RestoreMenuArea();

// The personal data file was written: the main screen reads it again,
// and paints what it read from then on.
void PersonalDataChanged();

using ScreenPainter = void (*)();
void InstallMainScreen(ScreenPainter draw, ScreenPainter restore,
                       void (*personalDataChanged)() = nullptr);

}  // namespace vsx
