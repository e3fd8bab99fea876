// The file the user works on: a name and two marks. No file is held open
// between commands; every reader opens the file itself.
#pragma once

#include <cstdint>
#include <string>

namespace vsx {

struct WorkingFileRecord {
  std::string name = "none";  // CP437, as typed or as a command produced it
  std::string openFlag;       // "", "yes" or "no"
  std::int16_t statisticsShown = 0;
};

extern WorkingFileRecord WorkingFile;

// Name "none", `openFlag` empty, `statisticsShown` 0: the state at start-up.
void ResetWorkingFile();

// `name` open, as Open file makes it when it finds the file.
void MarkWorkingFileOpen(std::string name);

}  // namespace vsx
