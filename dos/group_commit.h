// Many new files made durable and named together, and the files they
// replace in meaning (the sources that decrypting erases) erased together
// after that, so that a few syncs cover a whole group of small files where
// each file alone would take two or three.
//
// The steps, each for the whole group before the next begins:
//
//   1. each output is complete under no name (or a hidden work name),
//      synced by itself or left for its file system's sync;
//   2. one sync of each file system that holds an output left for it (only
//      one whose sync is durable, see FileSystemSyncIsDurable), and each
//      such output's own write failures checked;
//   3. each output takes its name; then each folder is synced once (its
//      whole file system, where step 2 synced that);
//   4. each source to erase is erased, if it is still the file that was
//      read; then each of their folders is synced once (or, again, its
//      file system).
//
// So no source goes before its output is durable under its name, no output
// is named before it is complete and durable, and a stop at any point
// leaves every file either as it was or done. A failed step fails only the
// entries it concerns, each with its run-time error; a failed sync of
// names fails every entry named in that folder, and their sources stay.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "dos/file_guards.h"
#include "dos/file_identity.h"
#include "dos/host_file.h"
#include "dos/input_file.h"
#include "dos/output_file.h"
#include "dos/resolved_path.h"
#include "dos/run_time_error.h"

namespace vsx {

struct CommitEntry {
  CommitEntry(OutputFile complete, NameRule naming) : output(std::move(complete)), rule(naming) {}

  OutputFile output;  // complete, not named
  NameRule rule = NameRule::kNew;
  // The file `output` was made from (see `ReadFrom`), if any: held open, so
  // that its identity stays its own, with its name and length as read.
  FdGuard readPin;
  ResolvedPath readName;
  std::int64_t readLength = 0;
  FileIdentity readIdentity;
  // Erased once `output` is durable under its name, where set: the file
  // that was read, if it still has this name.
  std::optional<ResolvedPath> eraseName;
  // A name taken by the time it is given is a refusal (`taken`, nothing
  // named) rather than a failure.
  bool refuseIfTaken = false;
  // Set by `CommitTogether` when a step failed for this entry, or its name
  // was found taken.
  std::optional<RunTimeError> failure;
  bool taken = false;

  // `output` was made from the whole of `file`, `length` bytes, which is read
  // no more. Measured again just before the name, after the sync: a file
  // written to after its last read fails the entry (run-time error 100)
  // with nothing named.
  void ReadFrom(InputFile file, std::int64_t length);
};

// Outputs of at least this size sync themselves as they are completed: the
// sync of their own bytes is most of the cost, and a file system sync
// would also write whatever else is waiting on that disk.
inline constexpr std::int64_t kOwnSyncBytes = 4 << 20;

// Completes `output` (step 1) for a group: synced now when it is large or
// its file system's sync cannot be trusted, else left to the group's sync.
CommitEntry CompleteForGroup(OutputFile output, NameRule rule);

// Takes a complete output to be named later, with others, in place of the
// step that would name it at once.
using CommitLater = std::function<void(CommitEntry)>;

// Steps 2 to 4 for `entries`, in their order within each step.
void CommitTogether(std::span<CommitEntry> entries);

}  // namespace vsx
