#include "dos/drive_setup.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>

#include "dos/dos_path.h"
#include "dos/file_guards.h"
#include "dos/host_file.h"
#include "dos/run_time_error.h"
#include "dos/work_files.h"

namespace vsx {

namespace {

std::string EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

// A host path for a run-time error's line, which goes to a terminal:
// control bytes as '?'.
std::string ShownHostPath(std::string_view hostPath) {
  std::string shown;
  for (const char c : hostPath) {
    const auto b = static_cast<unsigned char>(c);
    shown.push_back(b < 0x20 || b == 0x7F ? '?' : c);
  }
  return shown;
}

bool IsHostFolder(const std::string& hostPath) {
  struct stat st;
  return stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Drive C: lies below the home folder, which the program never makes: a
// missing one (as the HOME of a daemon's account, /nonexistent, is meant
// to be) is refused before anything is made.
void RequireHomeFolder(const std::string& home) {
  if (IsHostFolder(home)) return;
  throw RunTimeError{kDosPathNotFound,
                     "Runtime error 3: path not found: the home folder " + ShownHostPath(home) +
                         " (HOME) is not there, and drive C: is kept below it; no home folder "
                         "is made: set HOME to yours, or XDG_DATA_HOME to a folder for the "
                         "program's data"};
}

// Creates each missing folder of `hostPath` below `within` (which is not
// made), owner-only; the last one must end up a folder. Where a folder
// cannot be made for want of leave to write its parent, `unwritable` is
// that parent.
void MakeFolders(const std::string& hostPath, std::string_view dosPath, const std::string& within,
                 std::string& unwritable) {
  const ResolvedPath folder{DosPath(dosPath), HostPath(hostPath)};
  for (std::size_t i = 1; i <= hostPath.size(); ++i) {
    if (i != hostPath.size() && hostPath[i] != '/') continue;
    if (hostPath[i - 1] == '/') continue;
    const std::string prefix = hostPath.substr(0, i);
    if (prefix.size() <= within.size()) continue;
    const std::size_t slash = prefix.rfind('/');
    const std::string parent = slash == 0 ? "/" : prefix.substr(0, slash);
    if (mkdir(prefix.c_str(), 0700) == 0) {
      // The new folder's name is durable before anything is put in it: a
      // power cut could otherwise keep the files and lose their folder.
      const FdGuard parentFd(open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      if (parentFd.IsOpen()) SyncFolder(parentFd.Get(), folder);
    } else if (errno != EEXIST) {
      if (errno == EACCES || errno == EPERM || errno == EROFS) unwritable = parent;
      FailFileOperation(errno, folder, FileAction::kWrite);
    }
  }
  struct stat st;
  if (stat(hostPath.c_str(), &st) != 0) FailFileOperation(errno, folder, FileAction::kWrite);
  if (!S_ISDIR(st.st_mode)) FailWithCode(kDosPathNotFound, dosPath);
}

// As MakeFolders; a failure's line also names the host folder, since "c:\"
// alone does not tell the user where on the host to look, and a folder
// that cannot be written, with the way out.
void MakeDriveFolder(const std::string& hostPath, std::string_view dosPath,
                     const std::string& within) {
  std::string unwritable;
  try {
    MakeFolders(hostPath, dosPath, within, unwritable);
  } catch (RunTimeError& failure) {
    failure.line += " (" + ShownHostPath(hostPath) + ")";
    if (!unwritable.empty()) {
      failure.line += ": " + std::string(unwritable == within ? "the home folder " : "") +
                      ShownHostPath(unwritable) +
                      " cannot be written, so drive C: cannot be made there; set XDG_DATA_HOME "
                      "to a folder you can write";
    }
    throw;
  }
}

}  // namespace

std::string HomeFolder() {
  // A relative HOME names no folder of its own: it would put drive C:
  // under whatever the current folder is. It counts as none.
  std::string home = EnvironmentValue("HOME");
  if (home.starts_with('/')) return home;
  if (const passwd* user = getpwuid(getuid()); user && user->pw_dir) return user->pw_dir;
  return "/";
}

void PrepareDrive(const std::function<void()>& beforeSweep, DriveUse use) {
  // A relative XDG_DATA_HOME is no base folder, as the base-directory rules
  // have it; it would put drive C: under whatever the current folder is.
  // An absolute one is made where it is missing, as those rules have it.
  const std::string dataHome = EnvironmentValue("XDG_DATA_HOME");
  std::string within = "/";
  std::string base = dataHome;
  if (!dataHome.starts_with('/')) {
    within = HomeFolder();
    RequireHomeFolder(within);
    base = within + "/.local/share";
  }
  SetDriveRoot(base + "/vsx128/c");
  if (use == DriveUse::kChange) {
    MakeDriveFolder(DriveRoot(), "c:\\", within);
    MakeDriveFolder(DriveRoot() + "/vsx10", "c:\\vsx10", within);
  }
  if (beforeSweep) beforeSweep();
  RemoveLeftoverWorkFiles();
}

}  // namespace vsx
