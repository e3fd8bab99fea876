/*
 * Finds the host's spelling of a path on the drive, one folder at a time. FindOnDrive tries each
 * part as written and reads the folder through OnlyCaseMatch only when that fails. A match
 * replaces the part before the next one is tried, so later searches run in the folder that really
 * exists.
 */
#include "dos/drive_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <optional>

namespace vsx {

namespace {

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (DosFolded(a[i]) != DosFolded(b[i])) return false;
  }
  return true;
}

// The one entry of `folder` that is `name` without regard to case.
std::optional<std::string> OnlyCaseMatch(const std::string& folder, std::string_view name) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return std::nullopt;
  std::optional<std::string> found;
  bool several = false;
  while (const dirent* entry = readdir(dir)) {
    if (!SameIgnoringCase(entry->d_name, name)) continue;
    // A second match settles that the name is ambiguous, so the scan can stop.
    several = found.has_value();
    if (several) break;
    found = entry->d_name;
  }
  closedir(dir);
  if (several) return std::nullopt;
  return found;
}

}  // namespace

char DosFolded(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string FindOnDrive(const std::string& root, std::string_view rest) {
  std::string path = root;
  bool resolving = true;
  std::size_t i = 0;
  while (i < rest.size()) {
    const std::size_t end = std::min(rest.find('/', i), rest.size());
    const std::string_view part = rest.substr(i, end - i);
    i = end + 1;
    if (part.empty()) continue;
    const std::string folder = path;
    path += '/';
    path += part;
    if (!resolving || part == "." || part == "..") continue;
    struct stat st;
    if (lstat(path.c_str(), &st) == 0) continue;
    if (const std::optional<std::string> match = OnlyCaseMatch(folder, part)) {
      // Cuts back to the folder and its slash: "/r/abc" becomes "/r/", then "/r/ABC".
      path.resize(folder.size() + 1);
      path += *match;
    } else {
      resolving = false;
    }
  }
  // The loop drops empty parts, and with them a final slash, which is put back here.
  if (!rest.empty() && rest.back() == '/') path += '/';
  return path;
}

}  // namespace vsx
