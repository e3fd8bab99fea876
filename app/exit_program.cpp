#include "app/exit_program.h"

#include <string>

#include "app/product_name.h"
#include "console/colours.h"
#include "console/console.h"
#include "cp437/cp437.h"

namespace vsx {

void ExitProgram() {
  const std::string line = kMakerName.str() + "  " + kProductVersion.str();
  SetBackground(kBlack);
  SetTextColour(kLightGrey);
  ClearScreen();
  Write(line);
  EndLine();
  EndLine();
  HideMouse();
  // The exit line stays on the terminal after it is restored.
  Stop(1, Cp437ToUtf8(line) + "\n\n");
}

}  // namespace vsx
