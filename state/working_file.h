// The file the user works on: a name and two marks. No file is held open
// between commands; every reader opens the file itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vsx {

// The working file's name while no file is open.
inline constexpr std::string_view kNoFileName = "none";

// Unset at start-up, yes after an Open file that found its file, no after
// Close file.
enum class OpenFlag { kUnset, kYes, kNo };

struct WorkingFileRecord {
  std::string name{kNoFileName};  // CP437, as typed or as a command produced it
  OpenFlag openFlag = OpenFlag::kUnset;
  std::int16_t statisticsShown = 0;
};

extern WorkingFileRecord WorkingFile;

// Name "none", `openFlag` unset, `statisticsShown` 0: the state at start-up.
void ResetWorkingFile();

// `name` open, as Open file makes it when it finds the file.
void MarkWorkingFileOpen(std::string name);

// The file the encrypt and decrypt commands work on: the working file's
// name, or nothing while it is "none".
std::optional<std::string> WorkingFileName();

}  // namespace vsx
