// Drive C: at start-up.
#pragma once

namespace vsx {

// Finds drive C: from the environment and creates it and its vsx10 folder,
// owner-only, where they are missing, as an installer would have; then
// removes the work files that runs stopped by force left there. A failure
// is a run-time error whose line names the host folder too.
void PrepareDrive();

}  // namespace vsx
