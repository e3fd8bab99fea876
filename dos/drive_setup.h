// Drive C: at start-up.
#pragma once

#include <functional>
#include <string>

namespace vsx {

// HOME, or the user's home folder from the user database when HOME is
// empty or relative (UTF-8).
std::string HomeFolder();

// Finds drive C: from the environment and creates it and its vsx10 folder,
// owner-only, where they are missing, as an installer would have; then
// runs `beforeSweep` (where a layer above finishes work that a stop cut
// short, from the work files it left) and removes the work files that runs
// stopped by force left there. A failure is a run-time error whose line
// names the host folder too.
void PrepareDrive(const std::function<void()>& beforeSweep = {});

}  // namespace vsx
