// A file of the DOS layer open for reading. Every failure that the caller
// does not ask to see is a run-time error (see run_time_error.h): it ends
// the full-screen program, and on the command line the work on one file.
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

// A file open for reading, through a buffer of 64 KiB.
class InputFile {
 public:
  // Opens `path`, which must be a regular file (a link to one counts),
  // for reading; a failure is a run-time error, and so is anything else
  // (5). Opening never waits.
  static InputFile Open(const ResolvedPath& path);
  // Opens `path` for reading, or returns nothing; no run-time error.
  // `Links::kRefuse`: a symbolic link at `path` itself is not followed and
  // opens nothing (ELOOP). `error`, given, gets the errno of a failure.
  enum class Links { kFollow, kRefuse };
  static std::optional<InputFile> TryOpen(const ResolvedPath& path, Links links = Links::kFollow,
                                          int* error = nullptr);

  // The next byte, or -1 at the end of the file. Inline, as byte loops over
  // whole files call it once a byte.
  int ReadByte() { return begin_ < end_ ? buffer_[begin_++] : ReadByteAfterFill(); }
  // Up to `out.size()` bytes; fewer only at the end of the file.
  std::size_t Read(std::span<std::uint8_t> out);
  std::int64_t Length() const;
  // The file's permission bits (rwx for owner, group and others).
  mode_t PermissionBits() const;
  // Who may read the file (file_access.h).
  FileAccess Access() const;
  FileIdentity Identity() const { return identity_; }
  // Whose the file is and how many names it has, as the open file is now.
  struct Ownership {
    uid_t owner = 0;
    nlink_t links = 0;
  };
  Ownership Owners() const;
  // Syncs the file and then the folder of the name it was opened by, so
  // that the file lasts under that name; a failure is a run-time error.
  void SyncWithFolder() const;
  // Once its name is erased, where its file system's syncs cannot be
  // trusted: syncs the file, whose inode the erasure changed, since a
  // folder's sync may reach nothing there (FUSE) while a file's does.
  void SyncErasedName() const;
  // Back to the first byte.
  void Rewind();
  // Tells the system that the bytes read since the last call will not be
  // read again, so their cached pages can go now rather than all at once
  // when the file is erased. Only a hint; each call costs the same however
  // far into the file it comes.
  void ForgetReadBytes();
  // The name it was opened by, as the caller found it.
  const ResolvedPath& Name() const { return name_; }
  // Done reading: the descriptor alone, which keeps the file (and so its
  // identity) its own for as long as it is held; the buffer goes.
  FdGuard TakeDescriptor() &&;

 private:
  InputFile(int fd, ResolvedPath name, FileIdentity identity);
  void Fill();
  int ReadByteAfterFill();
  // Reads into `to`, counting the bytes; 0 at the end of the file.
  std::size_t ReadSome(std::uint8_t* to, std::size_t count);
  FdGuard fd_;
  ResolvedPath name_;
  FileIdentity identity_;  // as found when opened
  PageBlock buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool eof_ = false;
  // Where the descriptor stands, and up to where the bytes were forgotten.
  off_t offset_ = 0;
  off_t forgotten_ = 0;
};

}  // namespace vsx
