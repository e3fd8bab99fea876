// The screen commands on one large file: Encrypt file to... beside `cp` of
// the same file and a `sync` of the copy, Decrypt file from... beside that,
// and beside the same file-system work it does, `cp` + `sync` + `rm` of the
// source + a sync of its folder.
//
// Each size has its own folder: drive C: with the user's keys and one
// associate (the user), enc/ with the plain file, dec/ where a copy of the
// encrypted file is put back before each decrypt, which erases it.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench/bench_cases.h"
#include "bench/harness.h"
#include "keys/bits/key_bits.h"
#include "keys/data/key_derivation.h"
#include "keys/data/private_key_file.h"

namespace vsx::bench {
namespace {

// Encrypt and decrypt each need the source, the encrypted file and two
// outputs: four files of the size, and some room to spare.
constexpr int kFilesPerSize = 4;
constexpr std::int64_t kSpareBytes = std::int64_t{256} << 20;

// `sync` of the copy alone (an fsync, as the program syncs its own file):
// a sync of the whole system would wait for everyone else's writes too.
constexpr const char* kCopyAndSync = "cp \"$1\" \"$2\" && sync \"$2\"";

KeyBits OwnKey() {
  KeyBits key{};
  for (std::size_t i = 0; i < key.size(); i += 3) key[i] = 1;
  return key;
}

}  // namespace

void WriteDrive(const std::string& driveC) {
  std::filesystem::create_directories(driveC + "/vsx10");
  const std::string key = KeyDigits(OwnKey());
  std::ofstream(driveC + "/vsx10/pdata.dat", std::ios::binary) << "Sam\r\n"
                                                               << key.substr(0, 32) << "\r\n"
                                                               << key.substr(32) << "\r\n";
  std::ofstream(driveC + "/vsx10/records.dat", std::ios::binary) << "Ann\r\n" << key << "\r\n";
  std::ofstream(driveC + "/vsx.dat", std::ios::binary)
      << PrivateKeyFileBytes(DerivePrivateKey(OwnKey()));
}

namespace {

struct SizeFolder {
  std::string root, driveC, enc, dec, master;
  std::int64_t bytes = 0;
  bool ready = false;
};

std::string Name(std::int64_t bytes) {
  std::string name = SizeLabel(bytes);
  name.erase(name.find(' '), 1);
  return name;
}

// Drive C: and the plain file, made once for both cases of a size.
bool MakeFolder(SizeFolder& f, const Settings& settings) {
  if (f.ready) return true;
  std::filesystem::create_directories(settings.folder);
  if (!HasRoomFor(settings.folder, kFilesPerSize * f.bytes + kSpareBytes)) {
    std::printf("\n%s: skipped, the disk lacks room for %d files of that size\n",
                SizeLabel(f.bytes).c_str(), kFilesPerSize);
    return false;
  }
  std::filesystem::create_directories(f.enc);
  std::filesystem::create_directories(f.dec);
  WriteDrive(f.driveC);
  WriteRandomFile(f.enc + "/big.dat", f.bytes);
  f.ready = true;
  return true;
}

void AddSize(const Settings& settings, std::int64_t bytes, std::vector<Case>& cases) {
  auto f = std::make_shared<SizeFolder>();
  f->bytes = bytes;
  f->root = settings.folder + "/" + Name(bytes);
  f->driveC = f->root + "/c";
  f->enc = f->root + "/enc";
  f->dec = f->root + "/dec";
  f->master = f->root + "/master.VSX";
  const std::string size = SizeLabel(bytes);
  const std::string runner = settings.runner;

  const auto encrypt = [f, runner] {
    return RunProcess({runner, "encrypt", f->driveC, f->enc, "big.dat"});
  };
  const auto clearEncrypted = [f] {
    RemoveIfPresent(f->enc + "/big.VSX");
    RemoveIfPresent(f->enc + "/copy.dat");
    sync();
  };
  Case enc;
  enc.name = "Encrypt file to..., " + size;
  enc.bytes = bytes;
  enc.setUp = [f, &settings] { return MakeFolder(*f, settings); };
  enc.contenders = {
      {"vsx128 encrypt", clearEncrypted, encrypt},
      {"cp + sync", clearEncrypted,
       [f] {
         return RunShell(kCopyAndSync, {f->enc + "/big.dat", f->enc + "/copy.dat"});
       }},
  };
  enc.tearDown = clearEncrypted;
  cases.push_back(std::move(enc));

  // The encrypted file is the program's own, made once; each run gets a
  // fresh synced copy where the last run erased it.
  const auto freshEncrypted = [f] {
    RemoveIfPresent(f->dec + "/big.dat");
    RemoveIfPresent(f->dec + "/copy.dat");
    struct stat st;
    if (stat((f->dec + "/big.VSX").c_str(), &st) != 0) CopyFile(f->master, f->dec + "/big.VSX");
    sync();
  };
  Case dec;
  dec.name = "Decrypt file from..., " + size;
  dec.bytes = bytes;
  dec.setUp = [f, &settings, encrypt] {
    if (!MakeFolder(*f, settings)) return false;
    RemoveIfPresent(f->enc + "/big.VSX");
    if (!encrypt().ok) return false;
    std::filesystem::rename(f->enc + "/big.VSX", f->master);
    return true;
  };
  dec.contenders = {
      {"vsx128 decrypt", freshEncrypted,
       [f, runner] {
         return RunProcess({runner, "decrypt", f->driveC, f->dec, "big.VSX"});
       }},
      {"cp + sync", freshEncrypted,
       [f] {
         return RunShell(kCopyAndSync, {f->dec + "/big.VSX", f->dec + "/copy.dat"});
       }},
      {"cp + sync + rm + folder sync", freshEncrypted,
       [f] {
         return RunShell(std::string(kCopyAndSync) + " && rm \"$1\" && sync \"$3\"",
                         {f->dec + "/big.VSX", f->dec + "/copy.dat", f->dec});
       }},
  };
  dec.tearDown = [f] { std::filesystem::remove_all(f->root); };
  cases.push_back(std::move(dec));
}

}  // namespace

void AddCommandCases(const Settings& settings, std::vector<Case>& cases) {
  for (const std::int64_t bytes : settings.sizes) AddSize(settings, bytes, cases);
}

}  // namespace vsx::bench
