#include "state/main_screen_hooks.h"

namespace vsx {
namespace {

ScreenPainter drawMainScreen = nullptr;
ScreenPainter restoreMenuArea = nullptr;
void (*rereadPersonalData)() = nullptr;

}  // namespace

void InstallMainScreen(ScreenPainter draw, ScreenPainter restore, void (*personalDataChanged)()) {
  drawMainScreen = draw;
  restoreMenuArea = restore;
  rereadPersonalData = personalDataChanged;
}

void DrawMainScreen() {
  if (drawMainScreen != nullptr) drawMainScreen();
}

void RestoreMenuArea() {
  if (restoreMenuArea != nullptr) restoreMenuArea();
}

void PersonalDataChanged() {
  if (rereadPersonalData != nullptr) rereadPersonalData();
}

}  // namespace vsx
