// A file of the DOS layer being written. Every failure is a run-time error
// (see run_time_error.h): it ends the full-screen program, and on the
// command line the work on one file.
//
// Writing never exposes a half-made file: an `OutputFile` is a new file in
// the target's folder (unnamed, where the file system allows), made
// complete, synced, and only then given its name.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "dos/file_access.h"
#include "dos/file_guards.h"
#include "dos/file_identity.h"
#include "dos/page_block.h"
#include "dos/resolved_path.h"

namespace vsx {

// How a finished file takes its name.
enum class NameRule {
  kNew,      // fails (run-time error 5) if the name is taken
  kReplace,  // replaces a file of that name in one step
};

// A new file that takes its name only when it is complete.
class OutputFile {
 public:
  // Starts a new file that will be named `path`. `mode` is its final
  // permission bits. A file that is not published goes when its
  // `OutputFile` does, leaving nothing behind.
  static OutputFile Create(const ResolvedPath& path, mode_t mode = 0644);
  // A new file that will replace the file at `path` (name it with
  // `NameRule::kReplace`): it gets the permission bits of the file it
  // replaces, as they are, or `newFileMode` less the umask where there is
  // none. A link at `path` is itself replaced (see `FollowLinks`).
  static OutputFile CreateReplacement(const ResolvedPath& path, mode_t newFileMode);

  void Write(std::span<const std::uint8_t> bytes);
  void Write(std::string_view bytes);
  void WriteByte(std::uint8_t byte) {
    if (used_ == buffer_.size()) Flush();
    buffer_[used_++] = byte;
  }

  // How a complete file is made durable before it takes its name: by a
  // sync of its own, or together with the other files of a group, by one
  // sync of their file system (see group_commit.h), which a file left so
  // must have before `Commit`.
  enum class Durability { kOwnSync, kWithOthers };
  // Flushes the file, applies its mode and, for `kOwnSync`, syncs it; then
  // lets its buffer go, so that many complete files can wait for their
  // names with little memory. Nothing more may be written.
  void Complete(Durability durability);
  // For a file left to its group's sync, once that sync is done: its own
  // write failures since it was made, which the sync of the whole file
  // system does not tell apart, fail it now (run-time error); otherwise it
  // counts as synced.
  void ConfirmSynced();
  bool Synced() const { return synced_; }
  // Bytes written so far, the buffer's included.
  std::int64_t Size() const { return written_ + static_cast<off_t>(used_); }
  // The open folder the file is named in.
  int FolderFd() const { return folder_.Fd(); }
  // That folder's identity, found once as it is opened.
  const FileIdentity& FolderIdentity() const { return folderIdentity_; }

  // Flushes and syncs the file and gives it a hidden temporary name beside
  // its target, so that several files can then be named in quick order.
  void Stage();
  // Gives the file its name (staging it first where it is not) and syncs
  // the folder, or leaves the folder to a later `SyncTargetFolder`, so that
  // two files can take their names one right after the other before either
  // folder is synced. A name that another program took since it was
  // checked fails (`WhenTaken::kFail`: "access denied"), or is refused:
  // false, with nothing named, and the file goes with its `OutputFile`.
  // A new name never replaces a file, on any file system (new_name.h);
  // where the file system allows no safe way, the run-time error says so.
  enum class FolderSync { kNow, kLater };
  enum class WhenTaken { kFail, kRefuse };
  bool Commit(NameRule rule, FolderSync sync = FolderSync::kNow,
              WhenTaken whenTaken = WhenTaken::kFail);
  // Syncs the folder, so that the name lasts; on a file system whose
  // folder syncs cannot be trusted to reach the disk, the file too, again.
  void SyncTargetFolder();
  // That second sync of the file alone, where folder syncs cannot be
  // trusted: for a file named with others, whose folder was synced for all.
  void SyncFileOnceNamed();
  // Whether its file system's `syncfs` is trusted (FileSystemSyncIsDurable
  // in host_file.h), asked once.
  bool OnTrustedFileSystem();

  const DosPath& Path() const { return name_.dos; }
  // The name the file is to take, as it was found when the file was made
  // or retargeted.
  const ResolvedPath& Name() const { return name_; }
  FileIdentity Identity() const;
  // The file is made no more open than `source` (file_access.h): anyone who
  // may read it may read that one.
  void NoWiderThan(const FileAccess& source) { access_ = source; }
  // Gives the file, not yet named, another name in the same folder; false
  // (and nothing changed) when `path` lies in another folder, where the
  // file cannot be named.
  bool Retarget(const ResolvedPath& path);

  // Writes of a whole buffer or more go straight to the file. The buffer
  // starts at `kFirstBufferSize`, so that a small file costs little memory,
  // and grows to the whole buffer at the first write that it cannot take.
  static constexpr std::size_t kBufferSize = 1024 * 1024;
  static constexpr std::size_t kFirstBufferSize = 64 * 1024;

 private:
  // The file's life, in this order; a file made where the file system has
  // no unnamed files starts with a work name.
  enum class State {
    kUnnamed,    // being written, with no name
    kWorkNamed,  // being written, under a hidden work name
    kStaged,     // complete and synced, under a hidden work name
    kPublished,  // under its own name
  };

  OutputFile() = default;
  // `mode` is final: the umask is already applied, or not to be.
  // `host` is where `name` leads: its host file, or the file a link there
  // leads to.
  static OutputFile CreateAt(const ResolvedPath& name, const std::string& host, mode_t mode);
  void Flush();
  void WriteAll(const std::uint8_t* bytes, std::size_t count);
  void StartWriteback();
  // Flushes and applies the mode, once.
  void Finish();
  // Finish, and syncs the file unless it is synced.
  void Sync();
  // Links an unnamed file to a fresh hidden name in its folder.
  void LinkToWorkName();
  // Opens the file under a fresh hidden name in its folder.
  void OpenUnderWorkName();
  // Locks the file as in use while it is open, so that no sweep of work
  // files removes it (work_files.h); a lock refused where the sweep goes
  // by locks alone fails the file.
  void MarkInUse();

  // In this order, so that the file is closed before its folder removes a
  // work name it still holds.
  WorkFolder folder_;
  FileIdentity folderIdentity_{};
  FdGuard fd_;
  State state_ = State::kUnnamed;
  ResolvedPath name_;
  std::string hostName_;  // final name inside the folder
  mode_t mode_ = 0644;
  std::optional<FileAccess> access_;
  PageBlock buffer_;
  std::size_t used_ = 0;
  bool finished_ = false;
  bool synced_ = false;
  std::optional<bool> trustedFileSystem_;
  // Bytes handed to the file so far, where the disk was last asked to start
  // writing, and up to where the written pages were let go.
  off_t written_ = 0;
  off_t writebackStart_ = 0;
  off_t forgotten_ = 0;
};

// Whether an `OutputFile` starts unnamed where the file system allows it
// (the default). Off, it always starts under a fresh hidden name, as on file
// systems without unnamed files; tests use this to cover that road.
void UseUnnamedFiles(bool use);

// Whether a new name is always given by claiming it (new_name.h), where the
// file system would allow a rename that never replaces or a link: tests use
// this to cover that road on any file system.
void UseClaimsOnly(bool only);

// New files take the umask as it is now from here on, rather than reading
// it again for each file (from /proc, which formats the whole status of
// the process each time): for a caller that makes many files and never
// changes the mask.
void KeepUmask();

// The permission bits a new file asked for as `mode` starts with: `mode`
// less the umask (before `NoWiderThan`).
mode_t NewFileBits(mode_t mode);

}  // namespace vsx
