#pragma once

#include "dos/resolved_path.h"

namespace vsx {

// File > Open file: names the working file by a typed path.
void OpenFileCommand();
// What Open file does with the path it was given, resolved where it came
// in: marks the file open and shows its statistics, or tells that it was
// not found.
void OpenWorkingFile(const ResolvedPath& path);
// File > Close file: forgets the working file.
void CloseFileCommand();

}  // namespace vsx
