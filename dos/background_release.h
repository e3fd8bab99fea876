// Giving an erased file's blocks back without waiting for it.
//
// A file's blocks go back to the file system when the last reference to it
// goes, and on a disk that discards what is freed that last close waits for
// the disk: seconds for a file of some GiB. A helper process can hold a
// reference of its own and let it go only once the program's own are
// closed, so that the close that waits is the helper's and the program goes
// on meanwhile.
//
// The helper does nothing but close: what makes the erase durable (the
// unlink and the sync of the folder) stays with the caller, before it goes
// on. The helper is in a session of its own, with every signal blocked and
// no descriptor but the file and its signal to let go, so it neither takes
// the terminal's signals nor keeps anything else open.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>

#include "dos/file_guards.h"
#include "dos/file_identity.h"

namespace vsx {

class BackgroundRelease {
 public:
  // Below this much on the disk a file is given back at once, quicker than
  // a helper starts.
  static constexpr std::int64_t kWorthBytes = std::int64_t{32} << 20;

  // No helper: the file's last close is the caller's.
  BackgroundRelease() = default;

  // Starts a helper that holds the file named `dosPath` when it is still
  // the file `identity` and holds `worthBytes` or more on the disk; and
  // otherwise, or when no helper can start, none. Call it before the file
  // is erased, as it finds the file by name.
  static BackgroundRelease ForFile(std::string_view dosPath, FileIdentity identity,
                                   std::int64_t worthBytes = kWorthBytes);

  bool HasHelper() const { return letGo_.IsOpen(); }

  // The helper lets the file go when this goes (or when the program ends),
  // so it must go after every descriptor of the file the program holds.
  ~BackgroundRelease() = default;
  BackgroundRelease(BackgroundRelease&&) noexcept = default;
  BackgroundRelease& operator=(BackgroundRelease&&) noexcept = default;

 private:
  explicit BackgroundRelease(FdGuard letGo) : letGo_(std::move(letGo)) {}
  // The write end of a pipe whose read end the helper waits on.
  FdGuard letGo_;
};

}  // namespace vsx
