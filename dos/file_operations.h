// Operations of the DOS layer on whole files by name. Every failure that
// the caller does not ask to see ends the program with the run-time error
// (see run_time_error.h).
#pragma once

#include <optional>
#include <string_view>

#include "dos/file_identity.h"
#include "dos/resolved_path.h"

namespace vsx {

// The identity of the file at `path` (links followed), if there is one.
std::optional<FileIdentity> IdentityOf(const ResolvedPath& path);

// Appends `bytes` to `path` with one write, creating the file if it is
// missing, and syncs it. A failure leaves the file as it was, and a missing
// file missing. A name held by something other than a file (a folder, a
// pipe) is "access denied", and a pipe is never waited on.
void AppendToFile(const ResolvedPath& path, std::string_view bytes);

// Removes `path` and syncs its folder; a failure is a run-time error.
void EraseFile(const ResolvedPath& path);
// The same without the folder's sync, for erasures synced together.
void RemoveFileName(const ResolvedPath& path);

// A file is replaced by naming a new file over it, which the file system
// allows whatever the old file's permissions. This ends the program with
// "access denied", before anything new is named, where a replacement could
// not be named or must not be: something other than a file holds the name
// (a folder, a pipe), the folder takes no new names, or, unless
// `OldFileMode::kIgnored`, the user made the file read-only (it may not be
// written, or has no write permission for anyone). A free name passes. A
// link at `path` is itself the name replaced (see `FollowLinks`).
enum class OldFileMode { kProtects, kIgnored };
void CheckReplaceable(const ResolvedPath& path, OldFileMode oldMode = OldFileMode::kProtects);

// The file that a link at `path` leads to (through every link on the way),
// under `path`'s DOS name: replacing it rewrites the file where it lies and
// the link stays. `path` itself where no link is there, or one that leads
// nowhere. A command that reads a file through a link and then rewrites it
// follows the link once, so that the file read is the file replaced.
ResolvedPath FollowLinks(const ResolvedPath& path);

// A run stopped by force (a kill, a power cut) between giving a file a
// hidden work name and its final one leaves that work file behind. This
// removes such files from the program's own folders, C:\ and C:\vsx10,
// once they were last written `kLeftoverAgeSeconds` ago, so that the work
// file of another run that is still going stays. Failures are ignored.
inline constexpr int kLeftoverAgeSeconds = 600;
void RemoveLeftoverWorkFiles();

}  // namespace vsx
