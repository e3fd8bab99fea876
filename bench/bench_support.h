// Pieces the command benchmarks share.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/shell.h"
#include "console/backend.h"
#include "console/console.h"
#include "console/scripted_backend.h"
#include "dos/dos_path.h"

namespace vsx::bench {

// Scripted keys, but a real clock: frames of long work fall due about 30
// times a second, as on a terminal.
class ClockedScript : public ScriptedBackend {
 public:
  std::int64_t NowMilliseconds() override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
};

// The size of the benchmark's file: VSX_BENCH_FILE_MIB, or `fallback`.
inline std::int64_t FileMebibytes(std::int64_t fallback) {
  const char* text = std::getenv("VSX_BENCH_FILE_MIB");
  const long long mib = text != nullptr ? std::atoll(text) : fallback;
  return mib > 0 ? mib : fallback;
}

// The program set up as a command benchmark runs it: drive C: and the
// current folder from the benchmark's own, the clocked script installed and
// the shell's main screen; all put back at the end.
class BenchSession {
 public:
  BenchSession(const std::string& driveC, const std::string& workFolder)
      : savedCwd_(std::filesystem::current_path()) {
    std::filesystem::current_path(workFolder);
    SetDriveRoot(driveC);
    InstallConsoleBackend(&script);
    ResetConsole();
    InstallShell();
  }
  ~BenchSession() {
    InstallConsoleBackend(nullptr);
    std::filesystem::current_path(savedCwd_);
  }
  BenchSession(const BenchSession&) = delete;
  BenchSession& operator=(const BenchSession&) = delete;

  ClockedScript script;

 private:
  std::filesystem::path savedCwd_;
};

}  // namespace vsx::bench
