#include "state/working_file.h"

#include <utility>

namespace vsx {

WorkingFileRecord WorkingFile;

void ResetWorkingFile() {
  WorkingFile = WorkingFileRecord{};
}

void MarkWorkingFileOpen(ResolvedPath file) {
  WorkingFile.file = std::move(file);
  WorkingFile.openFlag = OpenFlag::kYes;
  WorkingFile.statisticsShown = 1;
}

std::optional<ResolvedPath> WorkingFilePath() {
  if (WorkingFile.file.dos == kNoFileName) return std::nullopt;
  return WorkingFile.file;
}

}  // namespace vsx
