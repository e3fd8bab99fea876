// The whole Decrypt file from... command through the scripted console on a
// large encrypted file, against `cp` of the same file followed by `sync`.
// The key check animation costs nothing here: the scripted console's pauses
// are virtual. The file is VSX_BENCH_FILE_MIB MiB (1024 unless set).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "app/shell.h"
#include "bench/bench_support.h"
#include "console/backend.h"
#include "console/console.h"
#include "console/scripted_backend.h"
#include "crypt/crypt_commands.h"
#include "crypt/format/body_transform.h"
#include "crypt/format/encrypted_header.h"
#include "dos/dos_path.h"
#include "dos/run_time_error.h"
#include "dos/working_file.h"
#include "keys/data/key_derivation.h"
#include "keys/data/private_key_file.h"

namespace {

using vsx::bench::ClockedScript;
using vsx::bench::FileMebibytes;

vsx::KeyBits OwnKey() {
  vsx::KeyBits key{};
  for (std::size_t i = 0; i < key.size(); i += 3) key[i] = 1;
  return key;
}

// Drive C: with the user's private key, and a work folder, removed when the
// benchmark ends.
struct BenchDrive {
  std::string root, work;
  BenchDrive() {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/vsx-bench-XXXXXX";
    root = mkdtemp(pattern.data());
    work = root + "/work";
    std::filesystem::create_directories(root + "/c/vsx10");
    std::filesystem::create_directories(work);
    std::ofstream(root + "/c/vsx.dat", std::ios::binary)
        << vsx::PrivateKeyFileBytes(vsx::DerivePrivateKey(OwnKey()));
  }
  ~BenchDrive() {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }

  // An encrypted file of `mib` MiB of body to the user, on disk before the
  // clock starts.
  void WriteEncrypted(const std::string& path, std::int64_t mib) const {
    vsx::EncryptedHeader header;
    header.recipientName = "Ann";
    header.senderName = "Sam";
    header.recipientKey = OwnKey();
    header.sourceExtension = ".dat";
    std::string head;
    vsx::WriteEncryptedHeader(head, header);
    std::ofstream out(path, std::ios::binary);
    out.write(head.data(), static_cast<std::streamsize>(head.size()));
    vsx::BodyTransform transform(OwnKey());
    std::vector<std::uint8_t> chunk(1 << 20);
    for (std::int64_t block = 0; block < mib; ++block) {
      for (std::size_t i = 0; i < chunk.size(); ++i) {
        chunk[i] = static_cast<std::uint8_t>(i * 131 + i / 7 + static_cast<std::size_t>(block));
      }
      transform.EncodeBlock(std::span(chunk));
      out.write(reinterpret_cast<const char*>(chunk.data()),
                static_cast<std::streamsize>(chunk.size()));
    }
    out.close();
    sync();
  }
};

void SetBytes(benchmark::State& state, std::int64_t mib) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * mib * (1 << 20));
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_DecryptCommand(benchmark::State& state) {
  const std::int64_t mib = FileMebibytes(1024);
  BenchDrive drive;
  vsx::bench::BenchSession session(drive.root + "/c", drive.work);
  ClockedScript& script = session.script;

  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(drive.work + "/big.dat");
    drive.WriteEncrypted(drive.work + "/big.VSX", mib);
    vsx::ResetWorkingFile();
    vsx::WorkingFile.name = "big.VSX";
    vsx::WorkingFile.openFlag = "yes";
    vsx::WorkingFile.statisticsShown = 1;
    script.ClearRecords();
    script.PushKey(vsx::kKeyEnter);
    state.ResumeTiming();
    try {
      vsx::DecryptFileCommand();
    } catch (const vsx::RunTimeError& error) {
      state.SkipWithError(error.line.c_str());
      break;
    }
    if (vsx::WorkingFile.name != "big.dat") {
      state.SkipWithError("the command did not finish");
      break;
    }
  }
  SetBytes(state, mib);
}
BENCHMARK(BM_DecryptCommand)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The yardstick: the same file copied by `cp`, then `sync`.
void BM_CopyThenSync(benchmark::State& state) {
  const std::int64_t mib = FileMebibytes(1024);
  BenchDrive drive;
  const std::string from = drive.work + "/big.VSX";
  const std::string to = drive.work + "/copy.dat";
  const std::string command = "cp '" + from + "' '" + to + "' && sync";
  drive.WriteEncrypted(from, mib);
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(to);
    sync();
    state.ResumeTiming();
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("cp failed");
      break;
    }
  }
  SetBytes(state, mib);
}
BENCHMARK(BM_CopyThenSync)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
