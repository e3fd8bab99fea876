#include "tests/reset/program_reset.h"

#include "dos/output_file.h"
#include "dos/random_source.h"

namespace vsx {

void ResetProgramState() {
  CommandWord.clear();
  ResetWorkingFile();
  UseUnnamedFiles(true);
  UseClaimsOnly(false);
  UseRandomSource({});
}

}  // namespace vsx
