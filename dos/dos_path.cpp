#include "dos/dos_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "cp437/cp437.h"
#include "dos/drive_names.h"
#include "dos/host_names.h"
#include "dos/new_name.h"

namespace vsx {

namespace {

// Global, as the one drive C: of the process is: every layer resolves its
// paths through it. Set once at start (`SetDriveRoot`), before anything is
// resolved, and by each test's fixture for a drive of its own.
std::string driveRoot;

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

bool HasDrive(std::string_view path) {
  if (path.size() < 2 || path[1] != ':') return false;
  const char letter = path[0];
  return (letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z');
}

}  // namespace

// A lone "/" keeps its slash, since an empty root means that there is no drive.
void SetDriveRoot(std::string hostFolder) {
  while (hostFolder.size() > 1 && hostFolder.back() == '/') hostFolder.pop_back();
  driveRoot = std::move(hostFolder);
}

const std::string& DriveRoot() {
  return driveRoot;
}

std::optional<HostPath> HostPathOf(std::string_view dosPath) {
  if (dosPath.empty()) return std::nullopt;
  if (!HasDrive(dosPath)) return HostPath(HostSpelling(dosPath));
  // Until a drive root is chosen there is no drive C:, rather than one at
  // the host's root.
  if ((dosPath[0] != 'c' && dosPath[0] != 'C') || driveRoot.empty()) return std::nullopt;
  return HostPath(FindOnDrive(driveRoot, HostSpelling(dosPath.substr(2))));
}

ResolvedPath Resolve(std::string_view dosPath) {
  return {DosPath(dosPath), HostPathOf(dosPath)};
}

ResolvedPath ResolveHost(std::string_view hostPath) {
  if (hostPath.empty()) return {};
  return {DosPath::FromHost(hostPath), HostPath(std::string(hostPath))};
}

ResolvedPath Beside(const ResolvedPath& path, std::string_view lastPart) {
  ResolvedPath beside{DosPath(SplitPath(path.dos.Held()).directory + std::string(lastPart)), {}};
  if (!path.host) return beside;
  const std::string& host = path.host->Bytes();
  const std::size_t slash = host.rfind('/');
  std::string name = HostSpelling(lastPart);
  if (slash == std::string::npos) {
    beside.host = HostPath(std::move(name));
  } else if (HasDrive(path.dos.Held())) {
    beside.host = HostPath(FindOnDrive(host.substr(0, slash), name));
  } else {
    beside.host = HostPath(host.substr(0, slash + 1) + name);
  }
  return beside;
}

PathParts SplitPath(std::string_view path) {
  std::size_t nameStart = HasDrive(path) ? 2 : 0;
  // Stopping at nameStart keeps the drive in the directory: "c:a.b.txt" splits into "c:", "a.b"
  // and ".txt".
  for (std::size_t i = path.size(); i > nameStart; --i) {
    if (IsSeparator(path[i - 1]) && !IsHeldByte(path, i - 1)) {
      nameStart = i;
      break;
    }
  }
  PathParts parts;
  parts.directory = std::string(path.substr(0, nameStart));
  const std::string_view name = path.substr(nameStart);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) {
    parts.baseName = std::string(name);
  } else {
    parts.baseName = std::string(name.substr(0, dot));
    parts.extension = std::string(name.substr(dot));
  }
  return parts;
}

bool FileExists(const ResolvedPath& path) {
  struct stat st;
  return path.host && stat(path.host->c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsFolder(const ResolvedPath& path) {
  struct stat st;
  return path.host && stat(path.host->c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool NameLeadsSomewhere(const ResolvedPath& path) {
  struct stat st;
  return path.host && stat(path.host->c_str(), &st) == 0;
}

bool NameTaken(const ResolvedPath& path) {
  struct stat st;
  return path.host && lstat(path.host->c_str(), &st) == 0 && !IsLeftClaim(st);
}

namespace {

// The longest name the folder's file system takes, or none known. Files of
// one folder come one after another on each thread, so the last folder's
// answer is kept: asking is a statfs, which sums counters of every
// processor.
std::size_t LongestNameIn(const std::string& folder) {
  thread_local std::string lastFolder;
  thread_local std::size_t lastLimit = 0;
  if (lastLimit == 0 || folder != lastFolder) {
    const long limit = pathconf(folder.c_str(), _PC_NAME_MAX);
    lastLimit = limit > 0 ? static_cast<std::size_t>(limit) : SIZE_MAX;
    lastFolder = folder;
  }
  return lastLimit;
}

}  // namespace

bool NameTooLong(const ResolvedPath& path) {
  if (!path.host) return false;
  const std::string& host = path.host->Bytes();
  struct stat st;
  if (lstat(host.c_str(), &st) == 0) return false;
  if (errno == ENAMETOOLONG) return true;
  // Some file systems find a name of any length missing, and refuse only to
  // make it.
  const std::size_t slash = host.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : host.substr(0, slash + 1);
  const std::size_t nameLength = host.size() - (slash == std::string::npos ? 0 : slash + 1);
  return nameLength > LongestNameIn(folder);
}

}  // namespace vsx
