#include "cli/files/name_list.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "cli/output/standard_streams.h"
#include "dos/resolved_path.h"

namespace vsx {
namespace {

// Far longer than any path the system opens (4096 bytes): a name that goes
// on past this is no file's, and is not held. It is refused alone, by its
// start, and the list goes on after its NUL.
constexpr std::size_t kLongestName = 64 * 1024;
// The start of a name too long that its refusal shows.
constexpr std::size_t kShownStart = 64;
// Bytes that go on this long with no NUL are no list of names (a stream of
// any bytes): the list ends there, so that no one name takes without end.
constexpr std::size_t kLongestNoList = 1 << 20;

}  // namespace

NameList::NameList(const std::string& given) : given_(given) {
  if (given == "-") {
    fd_ = STDIN_FILENO;
    given_ = kStandardInputName;
  } else {
    // Opened as it is, a pipe (<(find ... -print0)) as well as a file.
    const ResolvedPath path = ResolveHost(given);
    given_ = path.dos.Held();
    fd_ = path.host ? open(path.host->c_str(), O_RDONLY | O_CLOEXEC) : -1;
    if (fd_ < 0) FailFileOperation(path.host ? errno : ENOENT, path, FileAction::kRead);
    ownFd_ = true;
  }
  struct stat st;
  mayWait_ = fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode);
}

NameList::~NameList() {
  if (ownFd_) close(fd_);
}

// More of the list after what is held, which is moved to the start of the
// buffer, or dropped past kLongestName; `fresh` is where the bytes read now
// begin. False at the list's end or its failure.
bool NameList::Fill(const std::function<void()>& waiting, std::size_t& fresh) {
  if (begin_ > 0) {
    std::copy(buffer_.begin() + static_cast<std::ptrdiff_t>(begin_),
              buffer_.begin() + static_cast<std::ptrdiff_t>(end_), buffer_.begin());
    end_ -= begin_;
    begin_ = 0;
  }
  if (end_ >= kLongestName) {
    if (dropped_ == 0) start_.assign(buffer_.data(), kShownStart);
    dropped_ += end_;
    end_ = 0;
    if (dropped_ >= kLongestNoList) {
      failure_ = RunTimeErrorFor(DosErrorNumber(ENAMETOOLONG, FileAction::kRead), given_);
      return false;
    }
  }
  fresh = end_;
  // A block at a time, so that reads of a file fall on whole blocks.
  buffer_.resize(std::max(buffer_.size(), end_ + kListBlock));
  if (mayWait_ && waiting) {
    struct pollfd ready = {.fd = fd_, .events = POLLIN, .revents = 0};
    if (poll(&ready, 1, 0) == 0) waiting();
  }
  for (;;) {
    const ssize_t got = read(fd_, buffer_.data() + end_, kListBlock);
    if (got > 0) {
      end_ += static_cast<std::size_t>(got);
      return true;
    }
    if (got == 0) return false;
    if (errno == EINTR) continue;
    failure_ = RunTimeErrorFor(DosErrorNumber(errno, FileAction::kRead), given_);
    return false;
  }
}

// The name held from `from` to `to`: the file it names, or, past
// kLongestName with what was dropped of it, only its start and length.
FileArgument NameList::Named(std::size_t from, std::size_t to) {
  const std::size_t length = dropped_ + (to - from);
  if (length < kLongestName)
    return ResolveFileArgument(std::string(buffer_.data() + from, to - from));
  if (dropped_ == 0) start_.assign(buffer_.data() + from, kShownStart);
  dropped_ = 0;
  return {std::exchange(start_, {}), {}, length};
}

std::optional<FileArgument> NameList::Next(const std::function<void()>& waiting) {
  if (ended_) return std::nullopt;
  std::size_t searched = begin_;
  for (;;) {
    const char* start = buffer_.data() + searched;
    if (const void* nul = std::memchr(start, '\0', end_ - searched)) {
      const std::size_t at =
          static_cast<std::size_t>(static_cast<const char*>(nul) - buffer_.data());
      return Named(std::exchange(begin_, at + 1), at);
    }
    if (!Fill(waiting, searched)) break;
  }
  ended_ = true;
  // The last name may have no NUL after it; a failed list gives nothing
  // of a name read only in part.
  if (failure_ || (begin_ == end_ && dropped_ == 0)) return std::nullopt;
  return Named(std::exchange(begin_, end_), end_);
}

}  // namespace vsx
