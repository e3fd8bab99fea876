#pragma once

#include <optional>
#include <string>

#include "app/main_screen.h"
#include "console/console.h"
#include "state/main_screen_hooks.h"

namespace vsx {

// The full-screen program's shell: the main screen that every command
// returns to, the personal data it shows, read when it is made and again
// when a command tells of a change, and the notice of a wait for another
// program's lock on the status row. While it lives it is the installed
// main screen and lock-wait notice; when it goes, the main screen it took
// the place of is back and a wait is silent.
class Shell : public MainScreen {
 public:
  Shell();
  virtual ~Shell();
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  void Draw() override;
  void RestoreMenuArea() override;
  void PersonalDataChanged() override;

 private:
  PersonalLines personal_;
  MainScreen* replaced_;
  // The focus of the screen under the lock-wait notice, which has the
  // focus while it shows.
  std::optional<Focus> focusUnderNotice_;
};

// Start-up: the working file at its start, the main screen, the About box,
// then the command loop. Returns only by stopping the program.
[[noreturn]] void RunProgram();
// The same with `hostFile` (a host path, byte for byte) opened after the
// About box, as Open file would open it; empty for none.
[[noreturn]] void RunProgramOn(const std::string& hostFile);

}  // namespace vsx
