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

// Creates each missing folder of `hostPath`, owner-only; the last one must
// end up a folder.
void MakeFolders(const std::string& hostPath, std::string_view dosPath) {
  const ResolvedPath folder{DosPath(dosPath), hostPath};
  for (std::size_t i = 1; i <= hostPath.size(); ++i) {
    if (i != hostPath.size() && hostPath[i] != '/') continue;
    if (hostPath[i - 1] == '/') continue;
    const std::string prefix = hostPath.substr(0, i);
    if (mkdir(prefix.c_str(), 0700) == 0) {
      // The new folder's name is durable before anything is put in it: a
      // power cut could otherwise keep the files and lose their folder.
      const std::size_t slash = prefix.rfind('/');
      const std::string parent = slash == 0 ? "/" : prefix.substr(0, slash);
      const FdGuard parentFd(open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      if (parentFd.IsOpen()) SyncFolder(parentFd.Get(), folder);
    } else if (errno != EEXIST) {
      FailFileOperation(errno, folder, FileAction::kWrite);
    }
  }
  struct stat st;
  if (stat(hostPath.c_str(), &st) != 0) FailFileOperation(errno, folder, FileAction::kWrite);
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

std::string HomeFolder() {
  // A relative HOME names no folder of its own: it would put drive C:
  // under whatever the current folder is. It counts as none.
  std::string home = EnvironmentValue("HOME");
  if (home.starts_with('/')) return home;
  if (const passwd* user = getpwuid(getuid()); user && user->pw_dir) return user->pw_dir;
  return "/";
}

void PrepareDrive(const std::function<void()>& beforeSweep) {
  // A relative XDG_DATA_HOME is no base folder, as the base-directory rules
  // have it; it would put drive C: under whatever the current folder is.
  const std::string dataHome = EnvironmentValue("XDG_DATA_HOME");
  const std::string base = dataHome.starts_with('/') ? dataHome : HomeFolder() + "/.local/share";
  SetDriveRoot(base + "/vsx128/c");
  MakeDriveFolder(DriveRoot(), "c:\\");
  MakeDriveFolder(DriveRoot() + "/vsx10", "c:\\vsx10");
  if (beforeSweep) beforeSweep();
  RemoveLeftoverWorkFiles();
}

}  // namespace vsx
