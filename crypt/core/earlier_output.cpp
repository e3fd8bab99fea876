/*
 * Compares the file already at an output's name with the bytes a run would write, then checks its
 * owner, link count and permission bits. The expected bytes come from a callback that moves
 * forward with each call, so one callback serves one comparison. Every check works on the same
 * open file, which is handed back only when all of them pass.
 */
#include "crypt/core/earlier_output.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "crypt/core/body_progress.h"
#include "dos/output_file.h"
#include "dos/page_block.h"

namespace vsx {

namespace {

// Whether `file`, read from its first byte, holds exactly `length` bytes,
// those of `bytes`.
bool HoldsRunBytes(InputFile& file, std::int64_t length, const RunOutputBytes& bytes) {
  // A file of another length is turned away before the callback has to produce a single byte.
  if (file.Length() != length) return false;
  const std::size_t blockSize = PageBlock::SizeFor(length, kBodyBlockSize);
  const PageBlock expected(blockSize);
  const PageBlock held(blockSize);
  std::int64_t done = 0;
  for (;;) {
    const std::size_t count = bytes(std::span<std::uint8_t>(expected.data(), blockSize));
    if (file.Read(std::span<std::uint8_t>(held.data(), count)) != count ||
        !std::equal(expected.data(), expected.data() + count, held.data())) {
      return false;
    }
    done += static_cast<std::int64_t>(count);
    // A short count marks the end of the output. With a block of 4 and 8 bytes of output the
    // counts are 4, 4 and 0, and the empty third round ends the loop.
    if (count < blockSize) break;
  }
  // Nothing past the run's bytes, and the file's length as it was.
  std::uint8_t past = 0;
  return done == length && file.Read(std::span<std::uint8_t>(&past, 1)) == 0 &&
         file.Length() == length;
}

}  // namespace

EarlierOutputFound FindEarlierOutput(const ResolvedPath& name, std::int64_t length, mode_t mode,
                                     const FileAccess& source, const RunOutputBytes& bytes,
                                     const FileIdentity& notThis) {
  EarlierOutputFound found;
  EarlierOutputFacts& facts = found.facts;
  int error = 0;
  std::optional<InputFile> file = InputFile::TryOpen(name, InputFile::Links::kRefuse, &error);
  if (!file) {
    // Other failures to open, a missing file among them, keep the default verdict kOther.
    if (error == ELOOP) facts.verdict = EarlierOutput::kLink;
    return found;
  }
  if (file->Identity() == notThis || !HoldsRunBytes(*file, length, bytes)) return found;
  // The facts after the bytes, of the same open file.
  const FileAccess access = file->Access();
  const InputFile::Ownership owners = file->Owners();
  facts.owner = owners.owner;
  facts.links = owners.links;
  facts.bits = access.bits;
  facts.wanted =
      BitsGiven(NewFileBits(mode), source, access.group == source.group, access.acl == source.acl);
  // The order settles which verdict is given when several rules are broken: another user's file
  // with two links is kOtherOwner.
  if (facts.owner != geteuid()) {
    facts.verdict = EarlierOutput::kOtherOwner;
  } else if (facts.links != 1) {
    facts.verdict = EarlierOutput::kHardLinked;
  } else if (facts.bits != facts.wanted) {
    facts.verdict = EarlierOutput::kOtherMode;
  } else {
    facts.verdict = EarlierOutput::kOwn;
    found.file = std::move(file);
  }
  return found;
}

}  // namespace vsx
