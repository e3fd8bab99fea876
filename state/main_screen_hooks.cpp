/*
 * Forwards the two screen calls to the painters that InstallMainScreen last stored; while a
 * painter is null, its call does nothing.
 */
#include "state/main_screen_hooks.h"

namespace vsx {
namespace {

ScreenPainter drawMainScreen = nullptr;
ScreenPainter restoreMenuArea = nullptr;

}  // namespace

void InstallMainScreen(ScreenPainter draw, ScreenPainter restore) {
  drawMainScreen = draw;
  restoreMenuArea = restore;
}

void DrawMainScreen() {
  if (drawMainScreen != nullptr) drawMainScreen();
}

void RestoreMenuArea() {
  if (restoreMenuArea != nullptr) restoreMenuArea();
}

}  // namespace vsx
