// DOS paths over a host file system.
//
// Drive C: is a folder of the host ($XDG_DATA_HOME/vsx128/c, or
// $HOME/.local/share/vsx128/c where XDG_DATA_HOME is unset or relative). A path that starts with a
// drive letter and a colon lies on that drive; only C: exists. Both '\' and '/' separate folders.
// Any other path is a host path, relative to the current directory unless it starts with '/'. Paths
// stay as typed (CP437) everywhere in the program and are translated at each file operation. Names
// on drive C: ignore letter case (dos/drive_names.h); host paths keep the host's rules, and may
// hold bytes CP437 cannot spell (dos/host_names.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "dos/resolved_path.h"

namespace vsx {

// The host folder that is drive C: (UTF-8). Tests set their own.
void SetDriveRoot(std::string hostFolder);
const std::string& DriveRoot();

// The host path (UTF-8) of a DOS path, or nothing for a path on a drive that
// does not exist or an empty path.
std::optional<HostPath> HostPathOf(std::string_view dosPath);

// A path split at its last separator and the last dot of its last part.
struct PathParts {
  std::string directory;  // with its trailing separator, or empty
  std::string baseName;   // without the extension
  std::string extension;  // from the last dot, dot included, or empty
};
// A leading dot of the last part (".profile") starts no extension.
PathParts SplitPath(std::string_view path);

// The existence test: true for a regular file at exactly that path (a link
// to one counts; read-only files count); false for a directory, a missing
// path, another drive or an empty path.
bool FileExists(const ResolvedPath& path);

// True for a folder at that path, or a link to one.
bool IsFolder(const ResolvedPath& path);

// True when the name leads to anything, links followed: a file, a folder,
// a pipe, a device. False for a missing name and a link that leads nowhere.
bool NameLeadsSomewhere(const ResolvedPath& path);

// True when anything at all has that name: a file, a folder, or a link,
// even one that leads nowhere. A new file must not be given such a name.
// A claim that a stopped run left under it (new_name.h) does not count.
bool NameTaken(const ResolvedPath& path);

// True when no file could be given that name, however the folder's content
// changes: its last part is longer than the folder's file system allows,
// or the whole path is longer than the system takes.
bool NameTooLong(const ResolvedPath& path);

}  // namespace vsx
