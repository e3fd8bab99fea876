// Operations of the DOS layer on whole files by name. Every failure that
// the caller does not ask to see is a run-time error (see
// run_time_error.h): it ends the full-screen program, and on the command
// line the work on one file.
#pragma once

#include <optional>
#include <string_view>

#include "dos/file_identity.h"
#include "dos/resolved_path.h"

namespace vsx {

class InputFile;

// The identity of the file at `path` (links followed), if there is one.
std::optional<FileIdentity> IdentityOf(const ResolvedPath& path);

// Adds `bytes` at the end of the file at `path` by replacing it whole: a
// new file holding its bytes and then `bytes` is made beside it, synced,
// named over it and its folder synced, so that a stop or a power cut at
// any point leaves the old file or the new one, never a mix, a torn end or
// a length without its bytes. A missing file is made as a new file of
// `bytes`. Where the file does not end with a line end ('\n' or '\r'),
// `lineEnd` comes first, so that `bytes` start a line of their own. A link
// at `path` is followed once and the file it leads to is replaced in its
// own folder. A name held by something other than a file (a folder, a
// pipe), a read-only file or a folder that takes no new names is "access
// denied", and a pipe is never waited on. A failure leaves the file as it
// was, and a missing file missing.
void RewriteAppending(const ResolvedPath& path, std::string_view bytes, std::string_view lineEnd);

// Syncs the file at `path` and its folder, so that a file named by an
// earlier run is durable under its name; a failure is a run-time error.
void SyncFileAndFolder(const ResolvedPath& path);

// Removes `path` and syncs its folder; a failure is a run-time error.
// Given the file at `path`, still open, also `erased.SyncErasedName()`.
void EraseFile(const ResolvedPath& path);
void EraseFile(const ResolvedPath& path, const InputFile& erased);
// The same without the folder's sync, for erasures synced together.
void RemoveFileName(const ResolvedPath& path);

// A file is replaced by naming a new file over it, which the file system
// allows whatever the old file's permissions. This fails with "access
// denied", before anything new is named, where a replacement could not be
// named or must not be: something other than a file holds the name (a
// folder, a pipe), the folder takes no new names, or, unless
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

}  // namespace vsx
