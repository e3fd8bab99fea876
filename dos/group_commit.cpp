#include "dos/group_commit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

#include "dos/file_operations.h"
#include "dos/host_file.h"

namespace vsx {
namespace {

// Runs one step for an entry that has not failed yet, keeping its failure.
template <typename Step>
void ForEntry(CommitEntry& entry, Step step) {
  if (entry.failure) return;
  try {
    step();
  } catch (const RunTimeError& failure) {
    entry.failure = failure;
  }
}

void Fail(CommitEntry& entry, int error, const ResolvedPath& path) {
  ForEntry(entry, [&] { FailFileOperation(error, path, FileAction::kWrite); });
}

FileIdentity FolderOf(int dirFd) {
  struct stat st;
  if (fstat(dirFd, &st) != 0) return {};
  return {st.st_dev, st.st_ino};
}

// A folder that several entries share, to be synced once for all of them.
struct SharedFolder {
  FileIdentity identity;
  int fd = -1;
  FdGuard owned;  // when the folder was opened for this
  int error = 0;  // of its sync
  std::optional<bool> trusted;

  // Whether its file system's syncs are trusted, asked once.
  bool Trusted() {
    if (!trusted) trusted = FileSystemSyncIsDurableOn(identity.device, fd);
    return *trusted;
  }
};

// The file systems synced whole in step 2; their names are synced the
// same way, which covers every folder on them at once.
class WholeSyncs {
 public:
  bool Covers(dev_t device) const {
    return std::find(devices_.begin(), devices_.end(), device) != devices_.end();
  }
  void Add(dev_t device) {
    if (!Covers(device)) devices_.push_back(device);
  }

 private:
  std::vector<dev_t> devices_;
};

// Syncs each folder once, or once each file system that `whole` covers;
// the error of the sync that covered it is left in each folder.
void SyncFolders(std::vector<SharedFolder>& folders, const WholeSyncs& whole) {
  std::vector<std::pair<dev_t, int>> wholeErrors;
  for (SharedFolder& folder : folders) {
    if (whole.Covers(folder.identity.device)) {
      const auto done = std::find_if(wholeErrors.begin(), wholeErrors.end(), [&](const auto& d) {
        return d.first == folder.identity.device;
      });
      if (done != wholeErrors.end()) {
        folder.error = done->second;
        continue;
      }
      folder.error = syncfs(folder.fd) == 0 ? 0 : errno;
      wholeErrors.emplace_back(folder.identity.device, folder.error);
    } else if (fsync(folder.fd) != 0 && errno != EINVAL) {
      // Some file systems cannot sync a folder; their names are as safe as
      // they get.
      folder.error = errno;
    }
  }
}

std::size_t FolderIndex(std::vector<SharedFolder>& folders, const FileIdentity& identity) {
  const auto found = std::find_if(folders.begin(), folders.end(),
                                  [&](const SharedFolder& f) { return f.identity == identity; });
  if (found != folders.end()) return static_cast<std::size_t>(found - folders.begin());
  folders.push_back({identity, -1, {}, 0, {}});
  return folders.size() - 1;
}

// Each output's folder, found once for steps 2 and 3: the folder of an open
// descriptor stays the same.
std::vector<FileIdentity> OutputFolders(std::span<const CommitEntry> entries) {
  std::vector<FileIdentity> folders;
  folders.reserve(entries.size());
  for (const CommitEntry& entry : entries) folders.push_back(entry.output.FolderIdentity());
  return folders;
}

// Step 2: one sync of each file system that holds an output left for it.
WholeSyncs SyncLeftOutputs(std::span<CommitEntry> entries,
                           const std::vector<FileIdentity>& outputFolders) {
  WholeSyncs whole;
  std::vector<std::pair<dev_t, int>> errors;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    CommitEntry& entry = entries[i];
    if (entry.failure || entry.output.Synced()) continue;
    const dev_t device = outputFolders[i].device;
    auto synced = std::find_if(errors.begin(), errors.end(),
                               [&](const auto& d) { return d.first == device; });
    if (synced == errors.end()) {
      whole.Add(device);
      errors.emplace_back(device, syncfs(entry.output.FolderFd()) == 0 ? 0 : errno);
      synced = errors.end() - 1;
    }
    if (synced->second != 0) {
      Fail(entry, synced->second, entry.output.Name());
    } else {
      ForEntry(entry, [&] { entry.output.ConfirmSynced(); });
    }
  }
  return whole;
}

// The file an output was made from has the length it was read with.
void CheckReadUnchanged(const CommitEntry& entry) {
  if (!entry.readPin.IsOpen()) return;
  struct stat st;
  if (fstat(entry.readPin.Get(), &st) != 0) {
    FailFileOperation(errno, entry.readName, FileAction::kRead);
  }
  if (st.st_size != entry.readLength) FailWithCode(kDosReadFault, entry.readName.dos);
}

// Step 3: the names, then their folders.
void NameOutputs(std::span<CommitEntry> entries, const std::vector<FileIdentity>& outputFolders,
                 const WholeSyncs& whole) {
  std::vector<SharedFolder> folders;
  std::vector<std::size_t> folderOf(entries.size(), 0);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    CommitEntry& entry = entries[i];
    ForEntry(entry, [&] {
      CheckReadUnchanged(entry);
      const auto whenTaken =
          entry.refuseIfTaken ? OutputFile::WhenTaken::kRefuse : OutputFile::WhenTaken::kFail;
      if (!entry.output.Commit(entry.rule, OutputFile::FolderSync::kLater, whenTaken)) {
        entry.taken = true;
      }
    });
    if (entry.failure || entry.taken) continue;
    folderOf[i] = FolderIndex(folders, outputFolders[i]);
    if (folders[folderOf[i]].fd < 0) folders[folderOf[i]].fd = entry.output.FolderFd();
  }
  SyncFolders(folders, whole);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    CommitEntry& entry = entries[i];
    if (entry.failure || entry.taken) continue;
    const int error = folders[folderOf[i]].error;
    if (error != 0) Fail(entry, error, entry.output.Name());
    // Before any source goes: where the folder's sync may have reached
    // nothing, the file's own makes its name durable.
    if (!whole.Covers(outputFolders[i].device)) {
      ForEntry(entry, [&] { entry.output.SyncFileOnceNamed(); });
    }
  }
}

// Step 4: the sources of the outputs now durable, then their folders.
void EraseSources(std::span<CommitEntry> entries, const WholeSyncs& whole) {
  std::vector<SharedFolder> folders;
  std::vector<std::optional<std::size_t>> folderOf(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    CommitEntry& entry = entries[i];
    if (!entry.eraseName || entry.failure || entry.taken) continue;
    // Only the file that was read: another one that took its name
    // meanwhile stays.
    const ResolvedPath& name = *entry.eraseName;
    if (IdentityOf(name) != entry.readIdentity) continue;
    ForEntry(entry, [&] { RemoveFileName(name); });
    if (entry.failure) continue;
    const std::string folderPath = SplitHost(HostPathOrFail(name)).first;
    FdGuard folder(open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.IsOpen()) {
      Fail(entry, errno, name);
      continue;
    }
    folderOf[i] = FolderIndex(folders, FolderOf(folder.Get()));
    SharedFolder& shared = folders[*folderOf[i]];
    if (!shared.owned.IsOpen()) {
      shared.fd = folder.Get();
      shared.owned = std::move(folder);
    }
  }
  SyncFolders(folders, whole);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    CommitEntry& entry = entries[i];
    if (folderOf[i]) {
      SharedFolder& folder = folders[*folderOf[i]];
      if (folder.error != 0) Fail(entry, folder.error, *entry.eraseName);
      // Where the folder's sync may have reached nothing, the erased
      // file's own sync, which its lost name changed, makes the erasure
      // durable in the file system below.
      if (!whole.Covers(folder.identity.device) && !folder.Trusted() &&
          fsync(entry.readPin.Get()) != 0) {
        Fail(entry, errno, *entry.eraseName);
      }
    }
    entry.readPin = FdGuard();
  }
}

}  // namespace

CommitEntry CompleteForGroup(OutputFile output, NameRule rule) {
  const bool ownSync = output.Size() >= kOwnSyncBytes || !output.OnTrustedFileSystem();
  output.Complete(ownSync ? OutputFile::Durability::kOwnSync : OutputFile::Durability::kWithOthers);
  return CommitEntry(std::move(output), rule);
}

void CommitEntry::ReadFrom(InputFile file, std::int64_t length) {
  readIdentity = file.Identity();
  readName = file.Name();
  readLength = length;
  readPin = std::move(file).TakeDescriptor();
}

void CommitTogether(std::span<CommitEntry> entries) {
  const std::vector<FileIdentity> outputFolders = OutputFolders(entries);
  const WholeSyncs whole = SyncLeftOutputs(entries, outputFolders);
  NameOutputs(entries, outputFolders, whole);
  EraseSources(entries, whole);
}

}  // namespace vsx
