// The whole Encrypt file to... command through the scripted console on a
// large file in a temporary folder, its output synced as always. The file
// is VSX_BENCH_FILE_MIB MiB (256 unless set).
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/shell.h"
#include "bench/bench_support.h"
#include "console/backend.h"
#include "console/console.h"
#include "console/scripted_backend.h"
#include "crypt/crypt_commands.h"
#include "dos/dos_path.h"
#include "dos/run_time_error.h"
#include "dos/working_file.h"

namespace {

using vsx::bench::ClockedScript;
using vsx::bench::FileMebibytes;

// Drive C: with the user's keys and one associate, and the source file, in
// a folder that goes when the benchmark ends.
struct BenchDrive {
  std::string root, work;
  explicit BenchDrive(std::int64_t mib) {
    // mkdtemp writes the folder's real name over the X's, so the pattern has to be a mutable
    // string.
    std::string pattern = std::filesystem::temp_directory_path().string() + "/vsx-bench-XXXXXX";
    root = mkdtemp(pattern.data());
    work = root + "/work";
    std::filesystem::create_directories(root + "/c/vsx10");
    std::filesystem::create_directories(work);
    const std::string key = std::string(32, '1') + std::string(32, '0');
    std::ofstream(root + "/c/vsx10/pdata.dat", std::ios::binary) << "Sam\r\n"
                                                                 << key.substr(0, 32) << "\r\n"
                                                                 << key.substr(32) << "\r\n";
    // The associate's key is 60 zeros and 1011, 64 digits like the user's, but on one line instead
    // of two of 32.
    std::ofstream(root + "/c/vsx10/records.dat", std::ios::binary)
        << "Ann\r\n"
        << std::string(60, '0') << "1011\r\n";
    std::ofstream source(work + "/big.dat", std::ios::binary);
    std::vector<char> chunk(1 << 20);
    // Only the low byte is kept: i = 7 gives 917 + 1 = 918, stored as 150.
    for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<char>(i * 131 + i / 7);
    for (std::int64_t i = 0; i < mib; ++i) source.write(chunk.data(), chunk.size());
    // Closing empties the stream's own buffer first; sync reaches only what the system already
    // holds, and source data still unwritten could otherwise slow the timed run.
    source.close();
    sync();
  }
  ~BenchDrive() {
    // With an error code, remove_all reports a failure there instead of throwing out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
};

void BM_EncryptCommand(benchmark::State& state) {
  const std::int64_t mib = FileMebibytes(256);
  BenchDrive drive(mib);
  // Declared after the drive, so destroyed before it: the current folder is restored before the
  // work folder is removed.
  vsx::bench::BenchSession session(drive.root + "/c", drive.work);
  ClockedScript& script = session.script;

  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(drive.work + "/big.VSX");
    // A finished run leaves big.VSX as the working file's name, so the state is set afresh for
    // each pass.
    vsx::ResetWorkingFile();
    vsx::WorkingFile.name = "big.dat";
    vsx::WorkingFile.openFlag = "yes";
    vsx::WorkingFile.statisticsShown = 1;
    script.ClearRecords();
    script.PushKeys({vsx::kKeyEnter, 'Y', vsx::kKeyEnter});
    state.ResumeTiming();
    try {
      vsx::EncryptFileCommand();
    } catch (const vsx::RunTimeError& error) {
      state.SkipWithError(error.line.c_str());
      break;
    }
    // Catches a command that returned without throwing but never got as far as its output file.
    if (vsx::WorkingFile.name != "big.VSX") {
      state.SkipWithError("the command did not finish");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * mib * (1 << 20));
}
// Wall-clock time counts the waits for the disk, which CPU time would miss.
BENCHMARK(BM_EncryptCommand)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
