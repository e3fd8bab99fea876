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

// Far longer than any path the system opens (4096 bytes): a list that goes
// on past this with no NUL is no list of names, and is not held.
constexpr std::size_t kLongestName = 64 * 1024;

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

// More of the list after what is held; false at its end or its failure.
bool NameList::Fill(const std::function<void()>& waiting) {
  if (begin_ > 0) {
    std::copy(buffer_.begin() + static_cast<std::ptrdiff_t>(begin_),
              buffer_.begin() + static_cast<std::ptrdiff_t>(end_), buffer_.begin());
    end_ -= begin_;
    begin_ = 0;
  }
  if (end_ >= kLongestName) {
    failure_ = RunTimeErrorFor(DosErrorNumber(ENAMETOOLONG, FileAction::kRead), given_);
    return false;
  }
  buffer_.resize(std::max(buffer_.size(), end_ + kListBlock));
  if (mayWait_ && waiting) {
    struct pollfd ready = {.fd = fd_, .events = POLLIN, .revents = 0};
    if (poll(&ready, 1, 0) == 0) waiting();
  }
  for (;;) {
    const ssize_t got = read(fd_, buffer_.data() + end_, buffer_.size() - end_);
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

std::optional<FileArgument> NameList::Next(const std::function<void()>& waiting) {
  if (ended_) return std::nullopt;
  std::size_t searched = begin_;
  for (;;) {
    const char* start = buffer_.data() + searched;
    if (const void* nul = std::memchr(start, '\0', end_ - searched)) {
      const std::size_t at =
          static_cast<std::size_t>(static_cast<const char*>(nul) - buffer_.data());
      std::string name(buffer_.data() + begin_, at - begin_);
      begin_ = at + 1;
      return ResolveFileArgument(name);
    }
    searched = end_ - begin_;
    if (!Fill(waiting)) break;
  }
  ended_ = true;
  // The last name may have no NUL after it; a failed list gives nothing
  // of a name read only in part.
  if (failure_ || begin_ == end_) return std::nullopt;
  std::string last(buffer_.data() + begin_, end_ - begin_);
  begin_ = end_;
  return ResolveFileArgument(last);
}

}  // namespace vsx
