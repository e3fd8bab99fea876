// Files of the DOS layer. Every failure that the caller does not ask to see
// ends the program with the run-time error (see run_time_error.h).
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

namespace vsx {

// Which file a path names, to tell a file from itself.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};
// The identity of the file at `dosPath` (links followed), if there is one.
std::optional<FileIdentity> IdentityOf(std::string_view dosPath);

// A file open for reading, through a buffer of 64 KiB.
class InputFile {
 public:
  // Opens `dosPath` for reading; a failure is a run-time error.
  static InputFile Open(std::string_view dosPath);
  // Opens `dosPath` for reading, or returns nothing; no run-time error.
  static std::optional<InputFile> TryOpen(std::string_view dosPath);

  InputFile(InputFile&& other) noexcept;
  InputFile& operator=(InputFile&& other) noexcept;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();

  // The next byte, or -1 at the end of the file. Inline, as byte loops over
  // whole files call it once a byte.
  int ReadByte() { return begin_ < end_ ? buffer_[begin_++] : ReadByteAfterFill(); }
  // Up to `out.size()` bytes; fewer only at the end of the file.
  std::size_t Read(std::span<std::uint8_t> out);
  // A text line without its line end (CR LF or LF), keeping at most
  // `maxLength` bytes of it; the rest of the line is skipped. False at the
  // end of the file when nothing was read.
  bool ReadLine(std::string& line, std::size_t maxLength = 255);
  bool AtEnd();
  std::int64_t Length() const;
  FileIdentity Identity() const;
  bool IsRegular() const;
  // Back to the first byte.
  void Rewind();
  // Tells the system that the bytes read so far will not be read again, so
  // their cached pages can go now rather than all at once when the file is
  // erased. Only a hint.
  void ForgetReadBytes();
  const std::string& Path() const { return dosPath_; }

 private:
  InputFile(int fd, std::string dosPath);
  void Fill();
  int ReadByteAfterFill();
  int fd_ = -1;
  std::string dosPath_;
  std::uint8_t* buffer_ = nullptr;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool eof_ = false;
};

// How a finished file takes its name.
enum class NameRule {
  kNew,      // fails (run-time error 5) if the name is taken
  kReplace,  // replaces a file of that name in one step
};

// A new file that takes its name only when it is complete.
class OutputFile {
 public:
  // Starts a new file that will be named `dosPath`. `mode` is its final
  // permission bits.
  static OutputFile Create(std::string_view dosPath, mode_t mode = 0644);

  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // A file that was not committed is removed, leaving nothing behind.
  ~OutputFile();

  void Write(std::span<const std::uint8_t> bytes);
  void Write(std::string_view bytes);
  void WriteByte(std::uint8_t byte) {
    if (used_ == kBufferSize) Flush();
    buffer_[used_++] = byte;
  }

  // Flushes and syncs the file and gives it a hidden temporary name beside
  // its target, so that several files can then be named in quick order.
  void Stage();
  // Gives the staged file its name and syncs the folder, or leaves the
  // folder to a later `SyncTargetFolder`, so that two files can take their
  // names one right after the other before either folder is synced.
  enum class FolderSync { kNow, kLater };
  void Publish(NameRule rule, FolderSync sync = FolderSync::kNow);
  void SyncTargetFolder();
  // Stage and Publish.
  void Commit(NameRule rule);

  const std::string& Path() const { return dosPath_; }
  FileIdentity Identity() const;
  // Gives the file, not yet named, another name in the same folder; false
  // (and nothing changed) when `dosPath` lies in another folder, where the
  // file cannot be named.
  bool Retarget(std::string_view dosPath);

  // Writes of a whole buffer or more go straight to the file.
  static constexpr std::size_t kBufferSize = 1024 * 1024;

 private:
  OutputFile() = default;
  void Flush();
  void WriteAll(const std::uint8_t* bytes, std::size_t count);
  // Flushes, applies the mode and syncs the file, once.
  void Sync();
  // Links an unnamed file to a fresh hidden name in its folder.
  void LinkToWorkName();
  void Discard() noexcept;
  int fd_ = -1;
  int dirFd_ = -1;
  std::string dosPath_;
  std::string hostName_;    // final name inside the folder
  std::string stagedName_;  // temporary name inside the folder, once it has one
  bool unnamed_ = false;    // made with O_TMPFILE and not yet linked
  bool published_ = false;
  bool synced_ = false;
  mode_t mode_ = 0644;
  std::uint8_t* buffer_ = nullptr;
  std::size_t used_ = 0;
  // Bytes handed to the file so far, and where the disk was last asked to
  // start writing.
  off_t written_ = 0;
  off_t writebackStart_ = 0;
  static constexpr off_t kWritebackChunk = 8 << 20;
  void StartWriteback();
};

// Whether an `OutputFile` starts unnamed where the file system allows it
// (the default). Off, it always starts under a fresh hidden name, as on file
// systems without unnamed files; tests use this to cover that road.
void UseUnnamedFiles(bool use);

// Appends `bytes` to `dosPath` with one write, creating the file if it is
// missing, and syncs it. A failure leaves the file as it was, and a missing
// file missing.
void AppendToFile(std::string_view dosPath, std::string_view bytes);

// Removes `dosPath`; a failure is a run-time error.
void EraseFile(std::string_view dosPath);

// A file is replaced by naming a new file over it, which the file system
// allows whatever the old file's permissions. A file the user made
// read-only must stay as it is: this ends the program with "access denied"
// for an existing file that may not be written, before anything new is
// named.
void CheckReplaceable(std::string_view dosPath);

// A run stopped by force (a kill, a power cut) between giving a file a
// hidden work name and its final one leaves that work file behind. This
// removes such files from the program's own folders, C:\ and C:\vsx10,
// once they were last written `kLeftoverAgeSeconds` ago, so that the work
// file of another run that is still going stays. Failures are ignored.
inline constexpr int kLeftoverAgeSeconds = 600;
void RemoveLeftoverWorkFiles();

}  // namespace vsx
