// The command line on many files at once: `vsx128 encrypt --to` of 100
// files of 10 MiB beside `cp` of the same files and a sync of the copies;
// `vsx128 decrypt` of their .VSX files beside that, and beside the same
// file-system work it does, `cp` + sync + `rm` of the sources + a sync of
// the folders; and the same for one file of 1 GiB. The peak memory column
// is the program's, whatever the number of files.
//
// Many small files, 1000 of 10 KiB and 10000 of 1 KiB, are read beside the
// same work by hand: `cp` of them all and one `sync` of their file system,
// and for decrypt then `rm` of the sources and one more sync; with files
// per second and system time per file. 100000 files of 1 KiB, more than an
// argument list holds, go through --files0-from, beside the same work by
// hand through `xargs -0`, so that the time per file can be read against
// that of 10000. And 320000 such files through a list, each in a folder
// of its own, beside the same in 100 folders.
//
// Each shape has its own folder: the drive (under data/, the program's
// XDG_DATA_HOME), plain/ with the sources, beside which encrypt writes,
// master/ with the program's own .VSX files, made once, dec/ where fresh
// copies of them are put before each decrypt, which erases them, and
// copies/ for cp.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_cases.h"
#include "bench/harness.h"

namespace vsx::bench {
namespace {

constexpr std::int64_t kMebibyte = std::int64_t{1} << 20;
constexpr int kManyFiles = 100;
constexpr std::int64_t kManyFileBytes = 10 * kMebibyte;
constexpr std::int64_t kOneFileBytes = 1024 * kMebibyte;
// At once: the sources, the masters, the copies, and in dec/ the .VSX
// files and what they decrypt to; and some room to spare.
constexpr int kCopiesOfTheData = 5;
constexpr std::int64_t kSpareBytes = 256 * kMebibyte;

// The program with drive C: under $1; the rest are its arguments.
constexpr const char* kProgram = "d=$1 p=$2; shift 2; XDG_DATA_HOME=$d exec \"$p\" \"$@\"";
// `cp` of $2... into $1, and a sync of each copy (an fsync, as the program
// syncs each of its files); a sync of the whole system would wait for
// everyone else's writes too.
constexpr const char* kCopyAndSync = "d=$1; shift; cp -- \"$@\" \"$d\" && sync -- \"$d\"/*";
// The same, then the sources erased and both folders synced.
constexpr const char* kCopySyncAndRemove =
    "d=$1; shift; cp -- \"$@\" \"$d\" && sync -- \"$d\"/* && rm -- \"$@\" && "
    "sync -- \"$d\" \"$(dirname -- \"$1\")\"";
// The work by hand on many small files: one sync of the file system for
// all the copies, and one more after the erase.
constexpr const char* kCopyAndOneSync = "d=$1; shift; cp -- \"$@\" \"$d\" && sync -f -- \"$d\"";
constexpr const char* kCopyOneSyncAndRemove =
    "d=$1; shift; cp -- \"$@\" \"$d\" && sync -f -- \"$d\" && rm -- \"$@\" && sync -f -- \"$d\"";

// The same by hand for files named in the list $2 (NUL-ended), through
// xargs, as an argument list cannot hold them all.
constexpr const char* kListCopyAndOneSync =
    "d=$1; xargs -0 cp -t \"$d\" -- <\"$2\" && sync -f -- \"$d\"";
constexpr const char* kListCopyOneSyncAndRemove =
    "d=$1; xargs -0 cp -t \"$d\" -- <\"$2\" && sync -f -- \"$d\" && xargs -0 rm -- <\"$2\" && "
    "sync -f -- \"$d\"";

constexpr std::int64_t kKibibyte = 1024;

struct Shape {
  int files = 0;
  std::int64_t bytesEach = 0;
  // Small files: made and copied without a sync each, and read beside the
  // work by hand with one sync.
  bool small = false;
  // Given through a list file and --files0-from, not as arguments.
  bool listed = false;
};

struct BulkFolder {
  Shape shape;
  std::string root, data, plain, master, dec, copies;
  bool ready = false;

  std::vector<std::string> Paths(const std::string& folder, const char* extension) const {
    std::vector<std::string> paths;
    for (int i = 0; i < shape.files; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "/f%05d%s", i, extension);
      paths.push_back(folder + name);
    }
    return paths;
  }

  // The list of the files of `folder` that a listed shape gives.
  std::string ListOf(const std::string& folder) const { return folder + ".list"; }

  // `args` followed by the files of `folder` as arguments, or the list of
  // a listed shape; for the program, after "--" or --files0-from.
  std::vector<std::string> With(std::vector<std::string> args, const std::string& folder,
                                const char* extension, bool forProgram = false) const {
    if (shape.listed) {
      if (forProgram) args.emplace_back("--files0-from");
      args.push_back(ListOf(folder));
      return args;
    }
    if (forProgram) args.emplace_back("--");
    for (std::string& path : Paths(folder, extension)) args.push_back(std::move(path));
    return args;
  }

  void WriteList(const std::string& folder, const char* extension) const {
    if (!shape.listed) return;
    std::string names;
    for (const std::string& path : Paths(folder, extension)) names += path + '\0';
    std::ofstream(ListOf(folder), std::ios::binary) << names;
  }
};

Run EncryptSources(const BulkFolder& f, const std::string& program) {
  return RunShell(kProgram,
                  f.With({f.data, program, "encrypt", "--to", "Ann"}, f.plain, ".dat", true));
}

std::string ShapeLabel(const Shape& shape) {
  return std::to_string(shape.files) + (shape.files == 1 ? " file of " : " files of ") +
         SizeLabel(shape.bytesEach);
}

// Drive C:, the sources and the masters, made once for both cases of a
// shape.
bool MakeFolder(BulkFolder& f, const Settings& settings) {
  if (f.ready) return true;
  std::filesystem::create_directories(settings.folder);
  const std::int64_t total = f.shape.files * f.shape.bytesEach;
  if (!HasRoomFor(settings.folder, kCopiesOfTheData * total + kSpareBytes)) {
    std::printf("\n%s: skipped, the disk lacks room for %d copies of that\n",
                ShapeLabel(f.shape).c_str(), kCopiesOfTheData);
    return false;
  }
  for (const std::string* folder : {&f.plain, &f.master, &f.dec, &f.copies}) {
    std::filesystem::create_directories(*folder);
  }
  WriteDrive(f.data + "/vsx128/c");
  f.WriteList(f.plain, ".dat");
  f.WriteList(f.dec, ".VSX");
  const FileSync each = f.shape.small ? FileSync::kByCaller : FileSync::kEach;
  for (const std::string& source : f.Paths(f.plain, ".dat")) {
    WriteRandomFile(source, f.shape.bytesEach, each);
  }
  sync();
  if (!EncryptSources(f, settings.program).ok) return false;
  const std::vector<std::string> made = f.Paths(f.plain, ".VSX");
  const std::vector<std::string> masters = f.Paths(f.master, ".VSX");
  for (std::size_t i = 0; i < made.size(); ++i) std::filesystem::rename(made[i], masters[i]);
  sync();
  f.ready = true;
  return true;
}

void ClearFolder(const std::string& folder) {
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
}

void AddShape(const Settings& settings, const Shape& shape, std::vector<Case>& cases) {
  auto f = std::make_shared<BulkFolder>();
  f->shape = shape;
  f->root = settings.folder + "/bulk-" + std::to_string(shape.files) + "x" +
            std::to_string(shape.bytesEach / kKibibyte) + "K";
  f->data = f->root + "/data";
  f->plain = f->root + "/plain";
  f->master = f->root + "/master";
  f->dec = f->root + "/dec";
  f->copies = f->root + "/copies";
  const std::string label = ShapeLabel(shape);
  const std::string program = settings.program;
  const std::int64_t total = shape.files * shape.bytesEach;

  const auto clearEncrypted = [f] {
    for (const std::string& made : f->Paths(f->plain, ".VSX")) RemoveIfPresent(made);
    ClearFolder(f->copies);
    sync();
  };
  const char* copyAndSync = shape.listed  ? kListCopyAndOneSync
                            : shape.small ? kCopyAndOneSync
                                          : kCopyAndSync;
  const char* copySyncAndRemove = shape.listed  ? kListCopyOneSyncAndRemove
                                  : shape.small ? kCopyOneSyncAndRemove
                                                : kCopySyncAndRemove;
  const std::string byList = shape.listed ? "xargs -0 " : "";
  const std::string syncLabel = byList + (shape.small ? "cp + one sync" : "cp + sync");
  const std::string removeLabel =
      byList + (shape.small ? "cp + one sync + rm + one sync" : "cp + sync + rm + folder sync");
  const std::string listLabel = shape.listed ? " --files0-from" : "";
  Case enc;
  enc.name = "vsx128 encrypt --to" + listLabel + ", " + label;
  // A round of 100000 files takes some 10 s a contender.
  enc.rounds = shape.listed ? 3 : 0;
  enc.bytes = total;
  enc.files = shape.small ? shape.files : 0;
  enc.setUp = [f, &settings] { return MakeFolder(*f, settings); };
  enc.contenders = {
      {"vsx128 encrypt --to" + listLabel, clearEncrypted,
       [f, program] { return EncryptSources(*f, program); }},
      {syncLabel, clearEncrypted,
       [f, copyAndSync] { return RunShell(copyAndSync, f->With({f->copies}, f->plain, ".dat")); }},
  };
  enc.tearDown = clearEncrypted;
  cases.push_back(std::move(enc));

  // Each run gets fresh synced copies of the masters where the last run
  // erased them, and none of what it made.
  const auto freshEncrypted = [f] {
    const std::vector<std::string> masters = f->Paths(f->master, ".VSX");
    const std::vector<std::string> encrypted = f->Paths(f->dec, ".VSX");
    const std::vector<std::string> restored = f->Paths(f->dec, ".dat");
    for (std::size_t i = 0; i < masters.size(); ++i) {
      RemoveIfPresent(restored[i]);
      if (!std::filesystem::exists(encrypted[i])) {
        CopyFile(masters[i], encrypted[i], f->shape.small ? FileSync::kByCaller : FileSync::kEach);
      }
    }
    ClearFolder(f->copies);
    sync();
  };
  const auto encryptedArgs = [f](std::vector<std::string> args) {
    return f->With(std::move(args), f->dec, ".VSX");
  };
  Case dec;
  dec.name = "vsx128 decrypt" + listLabel + ", " + label;
  dec.bytes = total;
  dec.files = enc.files;
  dec.rounds = enc.rounds;
  dec.setUp = [f, &settings] { return MakeFolder(*f, settings); };
  dec.contenders = {
      {"vsx128 decrypt" + listLabel, freshEncrypted,
       [f, program] {
         return RunShell(kProgram, f->With({f->data, program, "decrypt"}, f->dec, ".VSX", true));
       }},
      {syncLabel, freshEncrypted,
       [encryptedArgs, f, copyAndSync] {
         return RunShell(copyAndSync, encryptedArgs({f->copies}));
       }},
      {removeLabel, freshEncrypted,
       [encryptedArgs, f, copySyncAndRemove] {
         return RunShell(copySyncAndRemove, encryptedArgs({f->copies}));
       }},
  };
  dec.tearDown = [f] { std::filesystem::remove_all(f->root); };
  cases.push_back(std::move(dec));
}

// 320000 files of 1 KiB through --files0-from, each in a folder of its
// own, beside the same number in 100 folders: what the program keeps of
// each folder it meets, and the work it does once a folder, show as the
// first's peak memory and time beside the second's.
constexpr int kSpreadFiles = 320000;
constexpr int kFewFolders = 100;

struct SpreadFolders {
  std::string root, data;
  bool ready = false;

  // The list of one file a folder, or of files in few folders, and the
  // .VSX files encrypt makes of it.
  std::string List(bool spread) const { return root + (spread ? "/spread.list" : "/few.list"); }
  std::vector<std::string> Sources(bool spread, const char* extension) const {
    std::vector<std::string> paths;
    paths.reserve(kSpreadFiles);
    for (int i = 0; i < kSpreadFiles; ++i) {
      char name[64];
      if (spread) {
        std::snprintf(name, sizeof name, "/spread/%06d/f%s", i, extension);
      } else {
        std::snprintf(name, sizeof name, "/few/%03d/f%06d%s", i % kFewFolders, i, extension);
      }
      paths.push_back(root + name);
    }
    return paths;
  }
};

bool MakeSpreadFolders(SpreadFolders& f, const Settings& settings) {
  if (f.ready) return true;
  std::filesystem::create_directories(settings.folder);
  if (!HasRoomFor(settings.folder, 4 * kSpreadFiles * (kKibibyte + 4096) + kSpareBytes)) {
    std::printf("\n%d folders of one file: skipped, the disk lacks room\n", kSpreadFiles);
    return false;
  }
  WriteDrive(f.data + "/vsx128/c");
  for (const bool spread : {true, false}) {
    std::string names;
    for (const std::string& source : f.Sources(spread, ".dat")) {
      std::filesystem::create_directories(std::filesystem::path(source).parent_path());
      WriteRandomFile(source, kKibibyte, FileSync::kByCaller);
      names += source + '\0';
    }
    std::ofstream(f.List(spread), std::ios::binary) << names;
  }
  sync();
  f.ready = true;
  return true;
}

void AddSpreadCase(const Settings& settings, std::vector<Case>& cases) {
  auto f = std::make_shared<SpreadFolders>();
  f->root = settings.folder + "/spread-" + std::to_string(kSpreadFiles);
  f->data = f->root + "/data";
  const std::string program = settings.program;
  const auto clear = [f] {
    for (const bool spread : {true, false}) {
      for (const std::string& made : f->Sources(spread, ".VSX")) RemoveIfPresent(made);
    }
    sync();
  };
  const auto encrypt = [f, program](bool spread) {
    return RunShell(kProgram,
                    {f->data, program, "encrypt", "--to", "Ann", "--files0-from", f->List(spread)});
  };
  Case spread;
  spread.name = "vsx128 encrypt --to --files0-from, " + std::to_string(kSpreadFiles) +
                " files of 1 KiB, one a folder beside " + std::to_string(kFewFolders) + " folders";
  spread.rounds = 3;
  spread.files = kSpreadFiles;
  spread.setUp = [f, &settings] { return MakeSpreadFolders(*f, settings); };
  spread.contenders = {
      {"one file a folder", clear, [encrypt] { return encrypt(true); }},
      {std::to_string(kFewFolders) + " folders", clear, [encrypt] { return encrypt(false); }},
  };
  spread.tearDown = [f] { std::filesystem::remove_all(f->root); };
  cases.push_back(std::move(spread));
}

}  // namespace

void AddBulkCases(const Settings& settings, std::vector<Case>& cases) {
  // The full shapes when the largest size asked for is 1 GiB or more; the
  // quick form, with smaller sizes, scales them down to its largest.
  std::int64_t largest = 0;
  for (const std::int64_t bytes : settings.sizes) largest = std::max(largest, bytes);
  if (largest == 0) return;
  const std::int64_t each =
      std::max(kMebibyte, std::min(kManyFileBytes, largest / kManyFiles / kMebibyte * kMebibyte));
  AddShape(settings, {kManyFiles, each}, cases);
  AddShape(settings, {1, std::min(kOneFileBytes, largest / kMebibyte * kMebibyte)}, cases);
  // Small files are few bytes in all, so every form has them.
  AddShape(settings, {1000, 10 * kKibibyte, true}, cases);
  AddShape(settings, {10000, kKibibyte, true}, cases);
  AddShape(settings, {100000, kKibibyte, true, true}, cases);
  // Some minutes of set-up and runs: only in the full form.
  if (largest >= 1024 * kMebibyte) AddSpreadCase(settings, cases);
}

}  // namespace vsx::bench
