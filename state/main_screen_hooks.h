// The main screen belongs to the shell, but every command returns to it.
// Commands reach it through these procedures, which go to the main screen
// the shell installs while it lives, so that no command library links the
// shell.
#pragma once

namespace vsx {

// What the shell's main screen does for the commands; the shell owns what
// it draws (app/shell.h).
class MainScreen {
 public:
  virtual void Draw() = 0;
  virtual void RestoreMenuArea() = 0;
  virtual void PersonalDataChanged() = 0;

 protected:
  ~MainScreen() = default;
};

// The full main screen from a cleared screen; leaves 14 on 1 in force.
void DrawMainScreen();
// Repaints the top rows, the banner and the personal information box;
// leaves the rest of the screen and the cursor as they are.
void RestoreMenuArea();

// The personal data file was written: the main screen reads it again,
// and paints what it read from then on.
void PersonalDataChanged();

// Makes `screen` (nullptr: none, and the procedures above do nothing) the
// one commands return to; returns the one it takes the place of.
MainScreen* InstallMainScreen(MainScreen* screen);

}  // namespace vsx
