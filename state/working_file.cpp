/*
 * Keeps the one working file record; the name alone decides whether WorkingFileName returns
 * anything, and openFlag is not consulted.
 */
#include "state/working_file.h"

#include <utility>

namespace vsx {

WorkingFileRecord WorkingFile;

void ResetWorkingFile() {
  WorkingFile = WorkingFileRecord{};
}

void MarkWorkingFileOpen(std::string name) {
  WorkingFile.name = std::move(name);
  WorkingFile.openFlag = OpenFlag::kYes;
  WorkingFile.statisticsShown = 1;
}

std::optional<std::string> WorkingFileName() {
  if (WorkingFile.name == kNoFileName) return std::nullopt;
  return WorkingFile.name;
}

}  // namespace vsx
