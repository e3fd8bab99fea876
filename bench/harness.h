// The benchmark harness: whole processes timed from the outside, side by
// side with the same work done by standard tools, in interleaved rounds.
//
// A case is one piece of work (a command on a file of one size) and its
// contenders: the program first, then the yardsticks it is read against.
// Each round runs every contender once, in an order that turns by one each
// round, each after its own untimed preparation. The report gives each
// contender's median time, user and system time, system time per GiB and
// peak memory, and the median over the rounds of the program's time divided
// by the contender's.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vsx::bench {

// One timed run of a process (and everything it waited for).
struct Run {
  bool ok = false;
  double seconds = 0;
  double userSeconds = 0;
  double systemSeconds = 0;
  double peakMebibytes = 0;
};

struct Contender {
  std::string label;
  std::function<void()> prepare;  // untimed, before each run
  std::function<Run()> run;
};

struct Case {
  std::string name;
  std::int64_t bytes = 0;       // the file size, for system time per GiB; 0: none
  int files = 0;                // files per run, for files per second; 0: none
  int rounds = 0;               // 0: the settings' count
  std::function<bool()> setUp;  // once, before the rounds; false skips the case
  std::vector<Contender> contenders;
  std::function<void()> tearDown;
};

struct Settings {
  std::vector<std::int64_t> sizes;
  int rounds = 5;
  std::string folder;   // where the files are made, on the disk being measured
  std::string runner;   // vsx_bench_run
  std::string program;  // vsx128
  bool keep = false;    // leave the files, for a look with strace or perf
};

// A source of cases for the given settings; the table of sources is in
// bench_main.cpp.
using CaseSource = void (*)(const Settings&, std::vector<Case>&);

// Runs `argv` (argv[0] a path) with standard output to /dev/null and
// standard error kept, and times it.
Run RunProcess(const std::vector<std::string>& argv);
// `script` run by /bin/sh with `args` as $1, $2, ...
Run RunShell(const std::string& script, const std::vector<std::string>& args);

// Runs a case's rounds and prints its table.
void RunCase(const Case& benchCase, const Settings& settings);

// Files: made complete and synced, so that every contender starts with the
// same clean pages in the cache; with `FileSync::kByCaller` the caller syncs
// them all at once, as thousands of small files would take long one by one.
enum class FileSync { kEach, kByCaller };
void WriteRandomFile(const std::string& path, std::int64_t bytes, FileSync sync = FileSync::kEach);
void CopyFile(const std::string& from, const std::string& to, FileSync sync = FileSync::kEach);
void RemoveIfPresent(const std::string& path);
bool HasRoomFor(const std::string& folder, std::int64_t bytes);
// "10 KiB", "64 MiB", "1 GiB".
std::string SizeLabel(std::int64_t bytes);

}  // namespace vsx::bench
