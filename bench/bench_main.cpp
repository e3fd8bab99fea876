// vsx_bench: the program's speed, read side by side with standard tools.
//
//   vsx_bench [--sizes "64M 1G 4G"] [--rounds N] [--folder DIR] [--keep]
//             [--program PATH] [--only TEXT]
//
// Sizes take a suffix K, M or G (binary units). The files are made in DIR,
// which should lie on the disk being measured; it is removed at the end
// unless --keep leaves it (with drive C: and the files of each size) for a
// closer look. --program times another build of vsx128 (one from before a
// change, say) and --only runs the cases whose name holds TEXT.
// The figures are for reading, never a pass or a failure: the exit code is
// 0 unless the harness itself could not run.
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "bench/bench_cases.h"
#include "bench/harness.h"

namespace {

using vsx::bench::CaseSource;

// Every source of cases, in the order they run. A new kind of case is one
// more function here.
constexpr CaseSource kCaseSources[] = {
    vsx::bench::AddFirstFrameCase,
    vsx::bench::AddCommandCases,
    vsx::bench::AddBulkCases,
    vsx::bench::AddPipeCases,
};

bool ParseSize(std::string_view text, std::int64_t& bytes) {
  if (text.empty()) return false;
  std::int64_t unit = 1;
  switch (text.back()) {
    case 'K':
      unit = std::int64_t{1} << 10;
      break;
    case 'M':
      unit = std::int64_t{1} << 20;
      break;
    case 'G':
      unit = std::int64_t{1} << 30;
      break;
    default:
      break;
  }
  if (unit != 1) text.remove_suffix(1);
  std::int64_t number = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + (c - '0');
  }
  bytes = number * unit;
  return bytes > 0;
}

// The file system under `folder`, from the mount table: the longest mount
// point that is a prefix of it.
std::string FileSystemOf(const std::string& folder) {
  const std::string path = std::filesystem::weakly_canonical(folder).string();
  std::ifstream mounts("/proc/self/mounts");
  std::string device, point, type, options, best;
  std::size_t bestLength = 0;
  std::string line;
  while (std::getline(mounts, line)) {
    std::istringstream fields(line);
    fields >> device >> point >> type >> options;
    const bool under = path.compare(0, point.size(), point) == 0 &&
                       (path.size() == point.size() || point == "/" || path[point.size()] == '/');
    if (under && point.size() >= bestLength) {
      bestLength = point.size();
      best = type + " on " + device + " (" + options + ")";
    }
  }
  return best;
}

std::string LoadAverage() {
  std::ifstream load("/proc/loadavg");
  std::string one, five, fifteen;
  load >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

int Usage() {
  std::fputs(
      "usage: vsx_bench [--sizes \"64M 1G 4G\"] [--rounds N] [--folder DIR] [--keep]\n"
      "                 [--program PATH] [--only TEXT]\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  vsx::bench::Settings settings;
  std::string sizes = "64M 1G";
  std::string program;
  std::string only;
  settings.folder = "bench-files";
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--keep") {
      settings.keep = true;
      continue;
    }
    if (i + 1 >= argc) return Usage();
    const std::string value = argv[++i];
    if (arg == "--sizes") {
      sizes = value;
    } else if (arg == "--rounds") {
      settings.rounds = std::atoi(value.c_str());
      if (settings.rounds < 1) return Usage();
    } else if (arg == "--folder") {
      settings.folder = value;
    } else if (arg == "--program") {
      program = std::filesystem::absolute(value).string();
    } else if (arg == "--only") {
      only = value;
    } else {
      return Usage();
    }
  }
  std::istringstream words(sizes);
  for (std::string word; words >> word;) {
    std::int64_t bytes = 0;
    if (!ParseSize(word, bytes)) return Usage();
    settings.sizes.push_back(bytes);
  }
  const std::filesystem::path self = std::filesystem::canonical("/proc/self/exe").parent_path();
  settings.runner = (self / "vsx_bench_run").string();
  settings.program = program.empty() ? (self.parent_path() / "app" / "vsx128").string() : program;
  // The runs change folders: every path they get is absolute.
  std::filesystem::create_directories(settings.folder);
  settings.folder = std::filesystem::canonical(settings.folder).string();

  utsname host{};
  uname(&host);
  std::printf("vsx_bench: %ld cores, kernel %s, files on %s, load %s\n",
              sysconf(_SC_NPROCESSORS_ONLN), host.release, FileSystemOf(settings.folder).c_str(),
              LoadAverage().c_str());
  std::printf(
      "Each command runs from its first key to the main screen in its own process;\n"
      "ratio: the median over the rounds of the program's time / the row's time.\n");
  std::fflush(stdout);

  std::vector<vsx::bench::Case> cases;
  for (const CaseSource source : kCaseSources) source(settings, cases);
  for (const vsx::bench::Case& benchCase : cases) {
    if (benchCase.name.find(only) == std::string::npos) continue;
    vsx::bench::RunCase(benchCase, settings);
  }
  if (!settings.keep) std::filesystem::remove_all(settings.folder);
  std::printf("\nload at the end %s\n", LoadAverage().c_str());
  return 0;
}
