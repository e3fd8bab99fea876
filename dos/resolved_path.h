// A name as the file operations take it: the DOS path that messages and
// run-time errors name, and the host file it stands for, found once.
//
// Finding the host file of a path on drive C: searches each of its folders
// for a name that differs only in case, so a command finds it once per name
// and hands the pair to every operation on that name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "dos/path_spellings.h"

namespace vsx {

struct ResolvedPath {
  DosPath dos;                   // as typed or made from one, or held from the host
  std::optional<HostPath> host;  // nothing on a drive that does not exist, or for ""

  bool operator==(const ResolvedPath&) const = default;
};

// The host file of the DOS path `dosPath` (dos_path.h).
ResolvedPath Resolve(std::string_view dosPath);

// The file named `lastPart` (held text, no separator) in the folder of
// `path`, found from the host folder `path` found: on drive C: the name
// that matches it without regard to case, elsewhere its host spelling as
// it stands. So a name made from a resolved name is found without walking
// its folders again, and a host path given keeps its bytes.
ResolvedPath Beside(const ResolvedPath& path, std::string_view lastPart);

// The host file `hostPath` names as it stands (a command-line argument),
// with the DOS path that names that very file (host_names.h).
ResolvedPath ResolveHost(std::string_view hostPath);

}  // namespace vsx
