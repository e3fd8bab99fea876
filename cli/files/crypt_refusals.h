// What the command line says when an encrypt or decrypt core refuses a
// file: one message and the exit code, the same for a file beside its
// .VSX, for -o and for standard input.
#pragma once

#include <string>

#include "cli/files/file_runner.h"
#include "crypt/core/decrypt_core.h"
#include "crypt/core/encrypt_core.h"

namespace vsx {

// Why a file or a stream is not taken for a .VSX to restore.
std::string NotEncryptedText(const HeaderRefusal& refusal);

// Why a .VSX whose body disagrees with its header is refused; `fileKept`
// where it was a file, which stays as it is.
std::string DamagedText(bool fileKept);

// Prints "vsx128: SHOWN: WHY" and gives `code` with no result line.
FileOutcome Refused(const std::string& shown, int code, const std::string& why);

// For a result other than kDone. `output` is the output's name as the
// host spells it, for kNameInUse, `earlier` why the file there is not
// counted as encrypted already, and `wayOut` what follows: who took the
// name, and how to name the file apart.
FileOutcome EncryptRefusal(const std::string& shown, EncryptResult result,
                           const std::string& output, const EarlierOutputFacts& earlier = {},
                           const std::string& wayOut = {});
// For a result other than kDone; kNoEncryptedFile is told as a file that
// does not begin like one (NotEncryptedText tells the other reasons). For
// kNameInUse, --force is offered only
// where it would replace what is there: not `force` already, and
// `replaceable` (a file, not a folder or a pipe); `earlier` says why the
// file there is not counted as restored already.
FileOutcome DecryptRefusal(const std::string& shown, DecryptResult result,
                           const std::string& output, bool force, bool replaceable = true,
                           const EarlierOutputFacts& earlier = {});

}  // namespace vsx
