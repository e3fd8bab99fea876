#include "state/main_screen_hooks.h"

#include <utility>

namespace vsx {
namespace {

// The one pointer every command library reaches the screen by; the state
// is the shell's, which installs itself here and goes again when it ends.
MainScreen* installed = nullptr;

}  // namespace

MainScreen* InstallMainScreen(MainScreen* screen) {
  return std::exchange(installed, screen);
}

void DrawMainScreen() {
  if (installed != nullptr) installed->Draw();
}

void RestoreMenuArea() {
  if (installed != nullptr) installed->RestoreMenuArea();
}

void PersonalDataChanged() {
  if (installed != nullptr) installed->PersonalDataChanged();
}

}  // namespace vsx
