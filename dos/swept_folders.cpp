#include "dos/swept_folders.h"

#include <array>
#include <functional>
#include <mutex>
#include <unordered_set>

namespace vsx {

namespace {

struct IdentityHash {
  std::size_t operator()(const FileIdentity& id) const noexcept {
    const std::size_t device = std::hash<dev_t>()(id.device);
    return std::hash<ino_t>()(id.inode) ^ (device + 0x9E3779B97F4A7C15ULL + (device << 6));
  }
};

// One part of the set, with its own lock: the folders it holds, and the
// order they came in, so that the oldest goes when it is full.
class Part {
 public:
  static constexpr std::size_t kCapacity = 256;

  bool Add(const FileIdentity& folder) {
    const std::lock_guard<std::mutex> hold(lock_);
    if (known_.contains(folder)) return false;
    if (known_.size() == kCapacity) known_.erase(order_[next_]);
    known_.insert(folder);
    order_[next_] = folder;
    next_ = (next_ + 1) % kCapacity;
    return true;
  }
  void Clear() {
    const std::lock_guard<std::mutex> hold(lock_);
    known_.clear();
    next_ = 0;
  }

 private:
  std::mutex lock_;
  std::unordered_set<FileIdentity, IdentityHash> known_;
  std::array<FileIdentity, kCapacity> order_{};
  std::size_t next_ = 0;
};

constexpr std::size_t kParts = kRememberedFolders / Part::kCapacity;
// Global, as a folder is swept once in the process whoever writes there
// first; `ResetProgramState` forgets it.
std::array<Part, kParts> parts;

Part& PartOf(const FileIdentity& folder) {
  // The high bits: the low ones of a hash of small numbers vary little.
  return parts[(IdentityHash()(folder) * 0x9E3779B97F4A7C15ULL >> 40) % kParts];
}

}  // namespace

bool FirstSeenToSweep(const FileIdentity& folder) {
  return PartOf(folder).Add(folder);
}

void ForgetSweptFolders() {
  for (Part& part : parts) part.Clear();
}

}  // namespace vsx
