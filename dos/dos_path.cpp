#include "dos/dos_path.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

#include "dos/cp437.h"
#include "dos/dos_file.h"
#include "dos/run_time_error.h"

namespace vsx {

namespace {

std::string driveRoot;

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

bool HasDrive(std::string_view path) {
  if (path.size() < 2 || path[1] != ':') return false;
  const char letter = path[0];
  return (letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z');
}

std::string HostSeparators(std::string_view cp437) {
  std::string out = Cp437ToUtf8(cp437);
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  return out;
}

std::string EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

std::string HomeFolder() {
  std::string home = EnvironmentValue("HOME");
  if (!home.empty()) return home;
  if (const passwd* user = getpwuid(getuid()); user && user->pw_dir) return user->pw_dir;
  return "/";
}

// Creates each missing folder of `hostPath`, owner-only; the last one must
// end up a folder.
void MakeFolders(const std::string& hostPath, std::string_view dosPath) {
  for (std::size_t i = 1; i <= hostPath.size(); ++i) {
    if (i != hostPath.size() && hostPath[i] != '/') continue;
    if (hostPath[i - 1] == '/') continue;
    const std::string prefix = hostPath.substr(0, i);
    if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) {
      FailFileOperation(errno, dosPath, FileAction::kWrite);
    }
  }
  struct stat st;
  if (stat(hostPath.c_str(), &st) != 0) FailFileOperation(errno, dosPath, FileAction::kWrite);
  if (!S_ISDIR(st.st_mode)) FailWithCode(kDosPathNotFound, dosPath);
}

// As MakeFolders; a failure's line also names the host folder, since "c:\"
// alone does not tell the user where on the host to look.
void MakeDriveFolder(const std::string& hostPath, std::string_view dosPath) {
  try {
    MakeFolders(hostPath, dosPath);
  } catch (RunTimeError& failure) {
    failure.line += " (";
    for (const char c : hostPath) {
      const auto b = static_cast<unsigned char>(c);
      failure.line.push_back(b < 0x20 || b == 0x7F ? '?' : c);
    }
    failure.line += ")";
    throw;
  }
}

}  // namespace

void SetDriveRoot(std::string hostFolder) {
  while (hostFolder.size() > 1 && hostFolder.back() == '/') hostFolder.pop_back();
  driveRoot = std::move(hostFolder);
}

const std::string& DriveRoot() {
  return driveRoot;
}

void PrepareDrive() {
  // A relative XDG_DATA_HOME is no base folder, as the base-directory rules
  // have it; it would put drive C: under whatever the current folder is.
  const std::string dataHome = EnvironmentValue("XDG_DATA_HOME");
  const std::string base = dataHome.starts_with('/') ? dataHome : HomeFolder() + "/.local/share";
  SetDriveRoot(base + "/vsx128/c");
  MakeDriveFolder(driveRoot, "c:\\");
  MakeDriveFolder(driveRoot + "/vsx10", "c:\\vsx10");
  RemoveLeftoverWorkFiles();
}

std::optional<std::string> HostPath(std::string_view dosPath) {
  if (dosPath.empty()) return std::nullopt;
  if (!HasDrive(dosPath)) return HostSeparators(dosPath);
  // Until a drive root is chosen there is no drive C:, rather than one at
  // the host's root.
  if ((dosPath[0] != 'c' && dosPath[0] != 'C') || driveRoot.empty()) return std::nullopt;
  const std::string rest = HostSeparators(dosPath.substr(2));
  if (rest.empty()) return driveRoot;
  if (rest[0] == '/') return driveRoot + rest;
  return driveRoot + "/" + rest;
}

PathParts SplitPath(std::string_view path) {
  std::size_t nameStart = HasDrive(path) ? 2 : 0;
  for (std::size_t i = path.size(); i > nameStart; --i) {
    if (IsSeparator(path[i - 1])) {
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

bool FileExists(std::string_view dosPath) {
  const std::optional<std::string> host = HostPath(dosPath);
  if (!host) return false;
  struct stat st;
  return stat(host->c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool NameTaken(std::string_view dosPath) {
  const std::optional<std::string> host = HostPath(dosPath);
  struct stat st;
  return host && lstat(host->c_str(), &st) == 0;
}

}  // namespace vsx
