// Drive C: at start-up.
#pragma once

#include <functional>
#include <string>

namespace vsx {

// HOME, or the user's home folder from the user database when HOME is
// empty or relative (UTF-8).
std::string HomeFolder();

// What a run does with drive C:.
enum class DriveUse {
  kChange,  // may write there: its folders are made where they are missing
  kRead,    // only reads: nothing is made, and a drive not there is empty
};

// Finds drive C: from the environment and, for `DriveUse::kChange`,
// creates it and its vsx10 folder, owner-only, where they are missing, as
// an installer would have: below the home folder, which is never made, or
// along XDG_DATA_HOME where that is set; then runs `beforeSweep` (where a layer
// above finishes work that a stop cut short, from the work files it left)
// and removes the work files that runs stopped by force left there. A home
// folder that is not there, where drive C: lies below it, is run-time
// error 3 before anything is made; a folder that cannot be made is a
// run-time error whose line names the host folder too, and the folder that
// cannot be written.
void PrepareDrive(const std::function<void()>& beforeSweep = {}, DriveUse use = DriveUse::kChange);

}  // namespace vsx
