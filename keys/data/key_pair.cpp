#include "keys/data/key_pair.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "dos/dos_path.h"
#include "dos/drive_lock.h"
#include "dos/file_guards.h"
#include "dos/file_operations.h"
#include "dos/host_file.h"
#include "dos/output_file.h"
#include "dos/random_source.h"
#include "keys/data/key_derivation.h"
#include "keys/data/personal_data_file.h"
#include "keys/data/private_key_file.h"

namespace vsx {

namespace {

// Every reason known beforehand why either file could not take its name, so
// that no such reason shows between the two renames. The private key file's
// own mode (0400) does not protect it.
void CheckPairTargets(const ResolvedPath& personalData, const ResolvedPath& privateKey) {
  CheckReplaceable(personalData);
  CheckReplaceable(privateKey, OldFileMode::kIgnored);
}

std::span<const std::uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// The bytes of the regular file `name` in `dirFd` if it holds at most
// `limit`; nothing for anything else or on any failure.
std::optional<std::string> SmallFile(int dirFd, const char* name, std::size_t limit) {
  const FdGuard fd(openat(dirFd, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  struct stat st;
  if (!fd.IsOpen() || fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<std::size_t>(st.st_size) > limit) {
    return std::nullopt;
  }
  std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = read(fd.Get(), bytes.data() + got, bytes.size() - got);
    if (n <= 0) return std::nullopt;
    got += static_cast<std::size_t>(n);
  }
  return bytes;
}

// A personal data file exactly as the program writes it for the public key
// of `cells`, whatever its user name.
bool IsPersonalDataFor(const std::string& bytes, const PrivateKeyCells& cells) {
  const std::array<std::string, 3> lines = ParsePersonalDataLinesBytes(Bytes(bytes));
  return bytes == lines[0] + "\r\n" + lines[1] + "\r\n" + lines[2] + "\r\n" &&
         lines[1] + lines[2] == KeyDigits(UndoKeyDerivation(cells));
}

// Gives `target` in the folder `dirFd` to the first work file there that
// `fits`, and syncs the folder; false where none does.
template <typename Fits>
bool NameStagedFile(int dirFd, const char* target, const ResolvedPath& dosTarget, Fits fits) {
  DIR* dir = fdopendir(dup(dirFd));
  if (dir == nullptr) return false;
  std::optional<std::string> found;
  while (const dirent* entry = readdir(dir)) {
    if (!IsWorkName(entry->d_name)) continue;
    const std::optional<std::string> bytes =
        SmallFile(dirFd, entry->d_name, kPersonalDataReadLimit);
    if (bytes && fits(*bytes)) {
      found = entry->d_name;
      break;
    }
  }
  closedir(dir);
  if (!found || renameat(dirFd, found->c_str(), dirFd, target) != 0) return false;
  SyncFolder(dirFd, dosTarget);
  return true;
}

// The pair in place: the private key file's bytes, and the private key
// that the personal data file's public key derives, as far as each is there.
struct PairInPlace {
  std::optional<std::string> key;
  std::optional<PrivateKeyCells> derived;
  bool WholeOrNone() const {
    if (!key || !derived) return !key && !derived;
    return ParsePrivateKeyBytes(Bytes(*key)) == *derived;
  }
};

PairInPlace ReadPair(int rootFd, int dataFd) {
  PairInPlace pair;
  pair.key = SmallFile(rootFd, "vsx.dat", kPrivateKeyReadLimit);
  if (const std::optional<std::string> personal =
          SmallFile(dataFd, "pdata.dat", kPersonalDataReadLimit)) {
    pair.derived = DerivePrivateKey(ParseSenderDataBytes(Bytes(*personal)).publicKey);
  }
  return pair;
}

}  // namespace

void FinishCutKeyPairSwitch() {
  const std::optional<HostPath> root = HostPathOf("c:\\");
  const std::optional<HostPath> data = HostPathOf("c:\\vsx10");
  if (!root || !data) return;
  const FdGuard rootFd(open(root->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  const FdGuard dataFd(open(data->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!rootFd.IsOpen() || !dataFd.IsOpen()) return;
  // A whole pair, or none, is the usual start, which takes no lock.
  PairInPlace pair = ReadPair(rootFd.Get(), dataFd.Get());
  if (pair.WholeOrNone()) return;
  // Under the lock no other program is between its two renames: a pair
  // that does not match then is one whose switch was cut. Where no lock can
  // be had that cannot be told, and the start ends with the lock's run-time
  // error rather than run on with a pair that may be another's halfway.
  const DriveLock lock(Resolve(kPersonalDataPath));
  pair = ReadPair(rootFd.Get(), dataFd.Get());
  if (pair.WholeOrNone()) return;
  if (pair.derived && NameStagedFile(rootFd.Get(), "vsx.dat", Resolve(kPrivateKeyPath),
                                     [wanted = PrivateKeyFileBytes(*pair.derived)](
                                         const std::string& bytes) { return bytes == wanted; })) {
    return;
  }
  if (pair.key) {
    const PrivateKeyCells cells = ParsePrivateKeyBytes(Bytes(*pair.key));
    NameStagedFile(dataFd.Get(), "pdata.dat", Resolve(kPersonalDataPath),
                   [&cells](const std::string& bytes) { return IsPersonalDataFor(bytes, cells); });
  }
}

namespace {

// Writes the pair whose public key digit i is `digit(i)`, and returns it.
KeyBits WriteKeyPair(std::string_view userName,
                     const std::function<std::uint8_t(std::size_t)>& digit) {
  // Each name is found once: what is checked is what is replaced.
  const ResolvedPath personalDataPath = Resolve(kPersonalDataPath);
  const ResolvedPath privateKeyPath = Resolve(kPrivateKeyPath);
  // Checked first too, so that a refusal comes before the wait for the
  // digits.
  CheckPairTargets(personalDataPath, privateKeyPath);
  OutputFile personalData = StartPersonalDataFile(personalDataPath, userName);
  KeyBits publicKey;
  for (std::size_t i = 0; i < publicKey.size(); ++i) {
    publicKey[i] = digit(i);
    WritePublicKeyDigit(personalData, i, publicKey[i]);
  }
  OutputFile privateKey = CreatePrivateKeyFile(privateKeyPath, DerivePrivateKey(publicKey));
  // Synced while still unnamed where the file system allows, so that a
  // run stopped while it waits for the lock leaves nothing behind.
  personalData.Complete(OutputFile::Durability::kOwnSync);
  privateKey.Complete(OutputFile::Durability::kOwnSync);
  // Another program's pair goes in whole before or after this one.
  const DriveLock lock(personalDataPath);
  CheckPairTargets(personalDataPath, privateKeyPath);
  // The work names last through a power cut, so that the start after one
  // that came between the renames finds the second file and names it.
  personalData.Stage();
  privateKey.Stage();
  personalData.SyncTargetFolder();
  privateKey.SyncTargetFolder();
  privateKey.Commit(NameRule::kReplace, OutputFile::FolderSync::kLater);
  personalData.Commit(NameRule::kReplace, OutputFile::FolderSync::kLater);
  privateKey.SyncTargetFolder();
  personalData.SyncTargetFolder();
  return publicKey;
}

}  // namespace

KeyBits MakeNewKeyPair(std::string_view userName, const BeforeKeyDigit& beforeDigit) {
  return WriteKeyPair(userName, [&](std::size_t i) {
    if (beforeDigit) beforeDigit(static_cast<int>(i) + 1);
    return static_cast<std::uint8_t>(RandomBelow(2));
  });
}

void RestoreKeyPair(std::string_view userName, const KeyBits& publicKey) {
  WriteKeyPair(userName, [&](std::size_t i) { return publicKey[i]; });
}

}  // namespace vsx
