// What the command line says when an encrypt or decrypt core refuses a
// file: one message and the exit code, the same for a file beside its
// .VSX, for -o and for standard input.
#pragma once

#include <string>

#include "cli/files/file_runner.h"
#include "crypt/core/decrypt_core.h"
#include "crypt/core/encrypt_core.h"

namespace vsx {

// Why a stream is no .VSX when its header ran past the longest one.
std::string OverLongHeaderText();

// Prints "vsx128: SHOWN: WHY" and gives `code` with no result line.
FileOutcome Refused(const std::string& shown, int code, const std::string& why);

// For a result other than kDone. `output` is the output's name as the
// host spells it, for kNameInUse, and `earlier` why the file there is not
// counted as encrypted already.
FileOutcome EncryptRefusal(const std::string& shown, EncryptResult result,
                           const std::string& output, const EarlierOutputFacts& earlier = {});
// For a result other than kDone. For kNameInUse, --force is offered only
// where it would replace what is there: not `force` already, and
// `replaceable` (a file, not a folder or a pipe); `earlier` says why the
// file there is not counted as restored already.
FileOutcome DecryptRefusal(const std::string& shown, DecryptResult result,
                           const std::string& output, bool force, bool replaceable = true,
                           const EarlierOutputFacts& earlier = {});

}  // namespace vsx
