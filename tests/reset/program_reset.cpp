/*
 * Clears shared state piece by piece, so that nothing one run leaves behind reaches the next.
 */
#include "tests/reset/program_reset.h"

#include "console/console.h"
#include "dos/drive_lock.h"
#include "dos/output_file.h"
#include "dos/random_source.h"
#include "dos/swept_folders.h"

namespace vsx {

void ResetProgramState() {
  CommandWord.clear();
  // The open flag goes back to kUnset, whereas CloseFileCommand leaves it kNo.
  ResetWorkingFile();
  ResetConsole();
  UseUnnamedFiles(true);
  UseClaimsOnly(false);
  UseRandomSource({});
  SetLockWaitNotice({});
  ForgetSweptFolders();
}

}  // namespace vsx
