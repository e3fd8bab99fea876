#include "state/working_file.h"

#include <utility>

namespace vsx {

WorkingFileRecord WorkingFile;

void ResetWorkingFile() {
  WorkingFile = WorkingFileRecord{};
}

void MarkWorkingFileOpen(std::string name) {
  WorkingFile.name = std::move(name);
  WorkingFile.openFlag = "yes";
  WorkingFile.statisticsShown = 1;
}

}  // namespace vsx
