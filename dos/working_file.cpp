/*
 * Defines the shared working file record and resets it to initial values.
 */
#include "dos/working_file.h"

namespace vsx {

WorkingFileRecord WorkingFile;

void ResetWorkingFile() {
  WorkingFile = WorkingFileRecord{};
}

}  // namespace vsx
