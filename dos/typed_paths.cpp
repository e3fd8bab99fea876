/*
 * Completes a partly typed path from the names that really exist in its folder. `CompletePath`
 * splits the text, finds the host folder of its directory part, has `Matches` list the entries
 * there that begin with the last part, and adds what the matches settle. Host names are converted
 * to the program's own spelling before they are compared, so the typed text and the names meet in
 * one form. `ExpandHome` serves the folder lookup alone here, so a typed "~" stays in the
 * completed text.
 */
#include "dos/typed_paths.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "dos/dos_path.h"
#include "dos/drive_names.h"
#include "dos/drive_setup.h"
#include "dos/host_names.h"

namespace vsx {

namespace {

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

bool OnDrive(std::string_view path) {
  return path.size() >= 2 && path[1] == ':';
}

bool SameChar(char a, char b, bool ignoreCase) {
  return ignoreCase ? DosFolded(a) == DosFolded(b) : a == b;
}

bool StartsWith(std::string_view name, std::string_view start, bool ignoreCase) {
  if (name.size() < start.size()) return false;
  for (std::size_t i = 0; i < start.size(); ++i) {
    if (!SameChar(name[i], start[i], ignoreCase)) return false;
  }
  return true;
}

struct Candidate {
  std::string name;  // CP437
  bool folder;
};

// Entries of the host folder `folder` whose names start with `start`.
std::vector<Candidate> Matches(const std::string& folder, std::string_view start, bool ignoreCase) {
  std::vector<Candidate> found;
  DIR* dir = opendir(folder.c_str());
  // A folder that cannot be opened counts as one without matches, so `CompletePath` then gives
  // nothing.
  if (!dir) return found;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view hostName = entry->d_name;
    if (hostName == "." || hostName == "..") continue;
    // Hidden names come up only when asked for, as in a shell.
    if (hostName[0] == '.' && (start.empty() || start[0] != '.')) continue;
    std::string name = PathFromHost(hostName);
    if (name.find('\0') != std::string::npos) continue;  // cannot be typed
    if (!StartsWith(name, start, ignoreCase)) continue;
    struct stat st;
    const std::string hostPath = folder + "/" + std::string(hostName);
    // `stat` follows links, so a link to a folder counts as a folder; an entry it fails on stays
    // in the list as a plain name.
    const bool isFolder = stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    found.push_back({std::move(name), isFolder});
  }
  closedir(dir);
  // Listing order is the file system's; a sorted list makes the letters
  // that several names share come from the same one every time.
  std::sort(found.begin(), found.end(),
            [](const Candidate& a, const Candidate& b) { return a.name < b.name; });
  return found;
}

// `names` must not be empty. The length starts as the whole first name and can only shrink:
// "report1" and "report2" give 6.
std::size_t SharedStart(const std::vector<Candidate>& names, bool ignoreCase) {
  std::size_t length = names.front().name.size();
  for (const Candidate& c : names) {
    std::size_t i = 0;
    while (i < length && i < c.name.size() &&
           SameChar(c.name[i], names.front().name[i], ignoreCase)) {
      ++i;
    }
    length = i;
  }
  return length;
}

}  // namespace

std::string ExpandHome(std::string_view typed) {
  if (typed.empty() || typed[0] != '~') return std::string(typed);
  // "~bob" is not the home folder and stays as typed.
  if (typed.size() > 1 && !IsSeparator(typed[1])) return std::string(typed);
  return PathFromHost(HomeFolder()) + std::string(typed.substr(1));
}

std::optional<std::string> CompletePath(std::string_view typed) {
  // "c:docs" gets a backslash from its drive alone; a path with neither drive nor backslash gets
  // "/".
  const char separator = OnDrive(typed) || typed.find('\\') != std::string_view::npos ? '\\' : '/';
  if (typed == "~") return std::string("~") + separator;

  const PathParts parts = SplitPath(typed);
  const std::string& directory = parts.directory;
  const std::string start = parts.baseName + parts.extension;
  std::string folder = ".";
  if (!directory.empty()) {
    const std::optional<HostPath> host = HostPathOf(ExpandHome(directory));
    if (!host) return std::nullopt;
    folder = host->Bytes();
  }
  const bool ignoreCase = OnDrive(typed);
  const std::vector<Candidate> names = Matches(folder, start, ignoreCase);
  if (names.empty()) return std::nullopt;

  std::string completed(directory);
  if (names.size() == 1) {
    // The name found replaces the typed start, letter case included: "c:\re" can become
    // "c:\REPORT.TXT".
    completed += names.front().name;
    if (names.front().folder) completed += separator;
    return completed;
  }
  // Several: the typed part keeps its own letters where case is ignored.
  const std::size_t shared = SharedStart(names, ignoreCase);
  completed += start;
  // With "re" typed on a drive and REPORT1 and REPORT2 found, 6 characters are shared and 2 typed,
  // so "PORT" is added, giving "rePORT".
  if (shared > start.size())
    completed += names.front().name.substr(start.size(), shared - start.size());
  return completed;
}

}  // namespace vsx
