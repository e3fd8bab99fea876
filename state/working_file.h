// The file the user works on: its name, with the host file found for it
// once as it was named, and two marks. No file is held open between
// commands; every reader opens the file itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "dos/resolved_path.h"

namespace vsx {

// The working file's name while no file is open.
inline constexpr std::string_view kNoFileName = "none";

// Unset at start-up, yes after an Open file that found its file, no after
// Close file.
enum class OpenFlag { kUnset, kYes, kNo };

struct WorkingFileRecord {
  // The name (CP437, as typed or as a command produced it) and its host
  // file; "none" has none.
  ResolvedPath file{DosPath(kNoFileName), std::nullopt};
  OpenFlag openFlag = OpenFlag::kUnset;
  std::int16_t statisticsShown = 0;
};

extern WorkingFileRecord WorkingFile;

// Name "none", `openFlag` unset, `statisticsShown` 0: the state at start-up.
void ResetWorkingFile();

// `file` open, as Open file makes it when it finds the file.
void MarkWorkingFileOpen(ResolvedPath file);

// The file the encrypt and decrypt commands work on: the working file, or
// nothing while it is "none".
std::optional<ResolvedPath> WorkingFilePath();

}  // namespace vsx
