/*
 * Times child processes from the outside and prints one comparison table per case. RunCase drives
 * the work: after the case's set-up it calls the contenders' run functions round by round,
 * collects a Run from each call, and reduces them to medians once all rounds are over. RunProcess
 * fills in such a Run, and RunShell is a thin layer over it. The file helpers prepare test data. A
 * failed create, copy or remove ends the whole program, while a failed process is only marked in
 * its Run, so the other measurements go on.
 */
#include "bench/harness.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

extern char** environ;

namespace vsx::bench {
namespace {

constexpr double kGibibyte = 1024.0 * 1024.0 * 1024.0;

double Seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// Takes a copy because it sorts, which leaves the caller's samples in round order. An even count
// gives the mean of the two middle values: 4, 1, 3, 2 gives 2.5. No samples give 0.
double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Reads errno, so it must be called straight after the failing system call, before anything else
// can change it.
void Fail(const char* what, const std::string& path) {
  std::fprintf(stderr, "vsx_bench: %s %s: %s\n", what, path.c_str(), std::strerror(errno));
  std::exit(1);
}

void WriteWhole(int fd, const char* bytes, std::size_t count, const std::string& path) {
  while (count > 0) {
    // write may take fewer bytes than asked, so the loop advances by what was taken and tries
    // again with the rest.
    const ssize_t n = write(fd, bytes, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Fail("cannot write", path);
    bytes += n;
    count -= static_cast<std::size_t>(n);
  }
}

void SyncAndClose(int fd, const std::string& path) {
  // Waiting for the disk here keeps the write-back of this file out of a later timed run.
  if (fsync(fd) != 0) Fail("cannot sync", path);
  close(fd);
}

}  // namespace

Run RunProcess(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  // These pointers refer to the caller's strings, so argv must stay unchanged until the spawn. The
  // null pointer added after them ends the list.
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  Run run;
  // The clock starts before the spawn, so the cost of creating the process is part of the measured
  // time.
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns its error number instead of setting errno. The Run goes back with ok false
  // and all figures 0.
  if (spawned != 0) {
    std::fprintf(stderr, "vsx_bench: cannot start %s: %s\n", args[0], std::strerror(spawned));
    return run;
  }
  int status = 0;
  rusage usage{};
  // The usage covers this child and the descendants it waited for, so a shell script's figures
  // include the commands it ran.
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Death by a signal counts as a failure, just as a non-zero exit code does.
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!run.ok) std::fprintf(stderr, "vsx_bench: %s ended with status %d\n", args[0], status);
  run.userSeconds = Seconds(usage.ru_utime);
  run.systemSeconds = Seconds(usage.ru_stime);
  // Linux gives ru_maxrss in KiB: 51200 becomes 50 MiB.
  run.peakMebibytes = static_cast<double>(usage.ru_maxrss) / 1024.0;
  return run;
}

Run RunShell(const std::string& script, const std::vector<std::string>& args) {
  // The word after the script becomes $0; without it the first of `args` would be taken for $0
  // instead of $1.
  std::vector<std::string> argv = {"/bin/sh", "-c", script, "sh"};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProcess(argv);
}

void RunCase(const Case& benchCase, const Settings& settings) {
  const int rounds = benchCase.rounds > 0 ? benchCase.rounds : settings.rounds;
  // tearDown is not called either when the set-up returns false.
  if (benchCase.setUp && !benchCase.setUp()) return;
  const std::size_t n = benchCase.contenders.size();
  std::vector<std::vector<Run>> runs(n);
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t k = 0; k < n; ++k) {
      // With three contenders, round 0 runs 0, 1, 2 and round 1 runs 1, 2, 0, so none keeps the
      // same place in the order. Results are still stored by contender, not by turn.
      const std::size_t which = (k + static_cast<std::size_t>(round)) % n;
      const Contender& contender = benchCase.contenders[which];
      if (contender.prepare) contender.prepare();
      runs[which].push_back(contender.run());
    }
  }
  if (benchCase.tearDown && !settings.keep) benchCase.tearDown();

  std::printf("\n%s, %d rounds, medians\n", benchCase.name.c_str(), rounds);
  std::printf("  %-30s %9s %8s %8s %10s %9s %6s%s\n", "", "time ms", "user ms", "sys ms",
              "sys ms/GiB", "peak MiB", "ratio",
              benchCase.files > 0 ? "  files/s sys us/file" : "");
  for (std::size_t c = 0; c < n; ++c) {
    std::vector<double> seconds, user, system, ratios;
    double peak = 0;
    bool ok = true;
    for (std::size_t r = 0; r < runs[c].size(); ++r) {
      const Run& run = runs[c][r];
      ok = ok && run.ok;
      seconds.push_back(run.seconds);
      user.push_back(run.userSeconds);
      system.push_back(run.systemSeconds);
      peak = std::max(peak, run.peakMebibytes);
      // Pairs two runs of the same round, so a slow spell of the machine tends to touch both. 300
      // ms for the program against 200 ms here gives 1.50, so above 1 the contender was faster. A
      // zero time, as from a failed spawn, is left out.
      if (run.seconds > 0) ratios.push_back(runs[0][r].seconds / run.seconds);
    }
    const double medianSystem = Median(system);
    char perGibibyte[32] = "";
    if (benchCase.bytes > 0) {
      // Scales to one GiB: 0.05 s of system time on a 256 MiB file gives 200.
      std::snprintf(perGibibyte, sizeof perGibibyte, "%.0f",
                    1000 * medianSystem * kGibibyte / static_cast<double>(benchCase.bytes));
    }
    char ratio[32] = "";
    if (c > 0) std::snprintf(ratio, sizeof ratio, "%.2f", Median(ratios));
    char perFile[48] = "";
    if (benchCase.files > 0 && Median(seconds) > 0) {
      // For 1000 files, a median of 0.5 s gives 2000 files/s, and 0.02 s of system time gives 20.0
      // us per file.
      std::snprintf(perFile, sizeof perFile, "  %7.0f %11.1f", benchCase.files / Median(seconds),
                    1e6 * medianSystem / benchCase.files);
    }
    std::printf("  %-30s %9.1f %8.1f %8.1f %10s %9.1f %6s%s%s\n",
                benchCase.contenders[c].label.c_str(), 1000 * Median(seconds), 1000 * Median(user),
                1000 * medianSystem, perGibibyte, peak, ratio, perFile,
                ok ? "" : "  (a run failed)");
  }
  std::fflush(stdout);
}

void WriteRandomFile(const std::string& path, std::int64_t bytes, FileSync sync) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) Fail("cannot create", path);
  std::vector<std::uint64_t> block(1 << 17);  // 1 MiB
  // The fixed start value gives the same contents on each call. It must not be zero, since the
  // shifts and xors below would then yield only zeros. The state carries on from one block to the
  // next.
  std::uint64_t state = 0x9e3779b97f4a7c15ULL;
  for (std::int64_t left = bytes; left > 0;) {
    for (std::uint64_t& word : block) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      word = state;
    }
    // The last block may be used in part: 2.5 MiB is written as 1, 1 and 0.5 MiB.
    const std::size_t count =
        static_cast<std::size_t>(std::min<std::int64_t>(left, std::int64_t{1} << 20));
    WriteWhole(fd, reinterpret_cast<const char*>(block.data()), count, path);
    left -= static_cast<std::int64_t>(count);
  }
  if (sync == FileSync::kEach) {
    SyncAndClose(fd, path);
  } else {
    close(fd);
  }
}

void CopyFile(const std::string& from, const std::string& to, FileSync sync) {
  const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) Fail("cannot open", from);
  const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) Fail("cannot create", to);
  std::vector<char> block(1 << 20);
  for (;;) {
    const ssize_t n = read(in, block.data(), block.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail("cannot read", from);
    if (n == 0) break;
    WriteWhole(out, block.data(), static_cast<std::size_t>(n), to);
  }
  close(in);
  if (sync == FileSync::kEach) {
    SyncAndClose(out, to);
  } else {
    close(out);
  }
}

void RemoveIfPresent(const std::string& path) {
  if (unlink(path.c_str()) != 0 && errno != ENOENT) Fail("cannot remove", path);
}

bool HasRoomFor(const std::string& folder, std::int64_t bytes) {
  struct statvfs fs {};
  if (statvfs(folder.c_str(), &fs) != 0) return false;
  // f_bavail counts the blocks open to unprivileged users, in units of f_frsize. Doubles keep the
  // product from overflowing.
  return static_cast<double>(fs.f_bavail) * static_cast<double>(fs.f_frsize) >=
         static_cast<double>(bytes);
}

// Picks the largest unit that divides the size exactly, so no label is rounded: 1.5 GiB reads
// "1536 MiB" and 1500 reads "1500 bytes".
std::string SizeLabel(std::int64_t bytes) {
  constexpr std::int64_t kMebibyte = 1 << 20;
  if (bytes % (kMebibyte * 1024) == 0) return std::to_string(bytes / (kMebibyte * 1024)) + " GiB";
  if (bytes % kMebibyte == 0) return std::to_string(bytes / kMebibyte) + " MiB";
  if (bytes % 1024 == 0) return std::to_string(bytes / 1024) + " KiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace vsx::bench
