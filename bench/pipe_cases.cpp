// The command line through pipes: `cat F | vsx128 encrypt --to Ann - >
// /dev/null` beside `cat F | cat > /dev/null` of the same bytes, and `cat
// F.VSX | vsx128 decrypt -o - - > /dev/null` beside `cat F.VSX | cat >
// /dev/null`. The files are on a tmpfs where there is one (/dev/shm), so
// that the pipe, not a disk, is what is read; 512 MiB, or the largest size
// asked for when that is less.
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_cases.h"
#include "bench/harness.h"

namespace vsx::bench {
namespace {

constexpr std::int64_t kPipeBytes = std::int64_t{512} << 20;
constexpr long kTmpfsMagic = 0x01021994;

// $1 the drive's data folder, $2 the program, $3 the file; the rest its
// arguments.
constexpr const char* kProgramInPipe =
    "d=$1 p=$2 f=$3; shift 3; cat -- \"$f\" | XDG_DATA_HOME=$d \"$p\" \"$@\" >/dev/null";
constexpr const char* kCatInPipe = "cat -- \"$1\" | cat >/dev/null";

std::string PipeFolder(const Settings& settings) {
  struct statfs fs;
  if (statfs("/dev/shm", &fs) == 0 && static_cast<long>(fs.f_type) == kTmpfsMagic &&
      access("/dev/shm", W_OK) == 0) {
    return "/dev/shm/vsx-bench-pipes-" + std::to_string(getpid());
  }
  return settings.folder + "/pipes";
}

struct PipeFiles {
  std::string root, data, plain, encrypted;
  std::int64_t bytes = 0;
  bool ready = false;
};

bool MakeFiles(PipeFiles& f, const Settings& settings) {
  if (f.ready) return true;
  std::filesystem::create_directories(f.root);
  if (!HasRoomFor(f.root, 3 * f.bytes)) {
    std::printf("\npipes: skipped, %s lacks room for 3 files of %s\n", f.root.c_str(),
                SizeLabel(f.bytes).c_str());
    return false;
  }
  WriteDrive(f.data + "/vsx128/c");
  WriteRandomFile(f.plain, f.bytes);
  const Run made = RunShell("XDG_DATA_HOME=$1 exec \"$2\" encrypt --to Ann -o \"$3\" \"$4\"",
                            {f.data, settings.program, f.encrypted, f.plain});
  f.ready = made.ok;
  return f.ready;
}

}  // namespace

void AddPipeCases(const Settings& settings, std::vector<Case>& cases) {
  std::int64_t largest = 0;
  for (const std::int64_t bytes : settings.sizes) largest = std::max(largest, bytes);
  if (largest == 0) return;
  auto f = std::make_shared<PipeFiles>();
  f->bytes = std::min(kPipeBytes, largest);
  f->root = PipeFolder(settings);
  f->data = f->root + "/data";
  f->plain = f->root + "/plain.dat";
  f->encrypted = f->root + "/plain.VSX";
  const std::string program = settings.program;
  const std::string label = SizeLabel(f->bytes);

  Case enc;
  enc.name = "vsx128 encrypt --to Ann - through pipes, " + label;
  enc.bytes = f->bytes;
  enc.setUp = [f, &settings] { return MakeFiles(*f, settings); };
  enc.contenders = {
      {"cat | vsx128 encrypt -",
       {},
       [f, program] {
         return RunShell(kProgramInPipe,
                         {f->data, program, f->plain, "encrypt", "--to", "Ann", "-"});
       }},
      {"cat | cat", {}, [f] { return RunShell(kCatInPipe, {f->plain}); }},
  };
  cases.push_back(std::move(enc));

  Case dec;
  dec.name = "vsx128 decrypt -o - - through pipes, " + label;
  dec.bytes = f->bytes;
  dec.setUp = [f, &settings] { return MakeFiles(*f, settings); };
  dec.contenders = {
      {"cat | vsx128 decrypt -o - -",
       {},
       [f, program] {
         return RunShell(kProgramInPipe,
                         {f->data, program, f->encrypted, "decrypt", "-o", "-", "-"});
       }},
      {"cat | cat", {}, [f] { return RunShell(kCatInPipe, {f->encrypted}); }},
  };
  dec.tearDown = [f] { std::filesystem::remove_all(f->root); };
  cases.push_back(std::move(dec));
}

}  // namespace vsx::bench
