/*
 * Ends the program with a write error when an existing file may not be written; a missing file, or
 * one without a host path, passes.
 */
#include "keys/data/replace_check.h"

#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "dos/dos_path.h"
#include "dos/run_time_error.h"

namespace vsx {

void CheckReplaceable(std::string_view dosPath) {
  if (!FileExists(dosPath)) return;
  const std::optional<std::string> host = HostPath(dosPath);
  if (host && access(host->c_str(), W_OK) != 0)
    FailFileOperation(errno, dosPath, FileAction::kWrite);
}

}  // namespace vsx
