#include "dos/run_time_error.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "cp437/cp437.h"
#include "dos/dos_path.h"
#include "dos/host_names.h"

namespace vsx {

namespace {

std::string_view ErrorText(int dosCode) {
  switch (dosCode) {
    case kDosFileNotFound:
      return "file not found";
    case kDosPathNotFound:
      return "path not found";
    case kDosTooManyOpenFiles:
      return "too many open files";
    case kDosAccessDenied:
      return "access denied";
    case kDosReadFault:
      return "disk read error";
    case kDosWriteFault:
      return "disk write error";
    default:
      return "file error";
  }
}

// The folder that holds the last part of a host path.
std::string ParentFolder(const std::string& hostPath) {
  std::size_t end = hostPath.size();
  while (end > 1 && hostPath[end - 1] == '/') --end;
  const std::size_t slash = hostPath.rfind('/', end - 1);
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return hostPath.substr(0, slash);
}

// A missing name is "file not found" only where its folder exists; a missing
// folder (or drive) is "path not found". The folder is the one the failed
// operation looked in, as `path` found it.
int MissingNameCode(const ResolvedPath& path) {
  if (path.dos.empty()) return kDosFileNotFound;
  if (!path.host) return kDosPathNotFound;
  struct stat st;
  if (stat(ParentFolder(path.host->Bytes()).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    return kDosFileNotFound;
  }
  return kDosPathNotFound;
}

}  // namespace

int DosErrorNumber(int hostErrno, FileAction action) {
  switch (hostErrno) {
    case ENOENT:
      return kDosFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kDosPathNotFound;
    case EMFILE:
    case ENFILE:
      return kDosTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EEXIST:
    case ETXTBSY:
    case ENOTEMPTY:
      return kDosAccessDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDosWriteFault;
    default:
      return action == FileAction::kRead ? kDosReadFault : kDosWriteFault;
  }
}

void FailFileOperation(int hostErrno, const ResolvedPath& path, FileAction action) {
  const int code = hostErrno == ENOENT ? MissingNameCode(path) : DosErrorNumber(hostErrno, action);
  FailWithCode(code, path.dos);
}

void FailWithCode(int dosCode, std::string_view dosPath) {
  throw RunTimeErrorFor(dosCode, dosPath);
}

void FailWithText(int dosCode, std::string_view text, std::string_view dosPath) {
  throw RunTimeErrorFor(dosCode, dosPath, text);
}

std::string NoWayToNameText(int hostErrno) {
  return std::string(
             "the file system offers no safe way to name a new file (no rename that "
             "never replaces, no links, and claiming the name failed: ") +
         std::strerror(hostErrno) + ")";
}

RunTimeError RunTimeErrorFor(int dosCode, std::string_view dosPath, std::string_view text) {
  std::string line = "Runtime error " + std::to_string(dosCode) + ": ";
  line += text.empty() ? ErrorText(dosCode) : text;
  line += ": ";
  const std::size_t pathAt = line.size();
  // The line goes to a terminal: control bytes show as their glyphs rather
  // than act on it.
  for (const char c : PathForScreen(dosPath)) {
    const auto b = static_cast<std::uint8_t>(c);
    if (b >= 0x20 && b < 0x7F) {
      line.push_back(c);
    } else {
      AppendUtf8(line, b);
    }
  }
  const std::size_t pathEnd = line.size();
  return RunTimeError{dosCode, std::move(line), std::string(dosPath), pathAt, pathEnd};
}

}  // namespace vsx
