// What a run finds already at its output's name. A run stopped by force
// between naming its output and its end (a kill, a power cut) leaves the
// output named; run again, it counts that file as its own earlier work and
// finishes, but only a file that could be that: one that lets no one but
// its owner have changed it since or take it away. Anyone who may read a
// .VSX can decrypt it, so in a shared folder anyone can place the very
// bytes a run would write, and a file that merely holds them proves
// nothing.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "dos/file_access.h"
#include "dos/file_identity.h"
#include "dos/input_file.h"
#include "dos/resolved_path.h"

namespace vsx {

// The verdict, the first rule broken. A link is refused as it is, whatever
// it leads to; of a file the bytes come first, as one that does not hold
// what the run writes is simply another file, whoever's it is.
enum class EarlierOutput {
  kOwn,         // a run of this user's could have left it: it counts as done
  kOther,       // other bytes, no regular file, or the run's own source
  kLink,        // a symbolic link, whatever it leads to
  kOtherOwner,  // the run's bytes in a file of another user's
  kHardLinked,  // the run's bytes in a file of more than one name
  kOtherMode,   // the run's bytes under other permission bits than the run gives
};

struct EarlierOutputFacts {
  EarlierOutput verdict = EarlierOutput::kOther;
  uid_t owner = 0;
  nlink_t links = 0;
  mode_t bits = 0;    // the file's
  mode_t wanted = 0;  // the bits the run gives its output
};

struct EarlierOutputFound {
  EarlierOutputFacts facts;
  // For kOwn, the file the facts are of, still open.
  std::optional<InputFile> file;
};

// Fills the span with the run's next output bytes and says how many; fewer
// than asked only at the end, 0 after it.
using RunOutputBytes = std::function<std::size_t(std::span<std::uint8_t>)>;

// Judges the file at `name` against the output of a run that writes
// `length` bytes (`bytes`) into a new file of permission bits `mode` made
// no wider than `source` (`OutputFile::Create`, `NoWiderThan`). The file
// is opened without following a link, and its bytes and every fact are
// read from that one descriptor, so that what is judged is what is kept.
// Its owner must be the effective user, with one link, and the bits the
// run gives under the umask now. `notThis` is a file that is never the
// output (the run's source).
EarlierOutputFound FindEarlierOutput(const ResolvedPath& name, std::int64_t length, mode_t mode,
                                     const FileAccess& source, const RunOutputBytes& bytes,
                                     const FileIdentity& notThis);

}  // namespace vsx
