// encrypt and decrypt with "-" or -o: one input, standard input or a file,
// to one output, standard output or a file given with -o that is published
// only whole. Every refusal comes before the first byte is written.
#pragma once

#include "cli/args/arguments.h"
#include "crypt/core/encrypt_core.h"

namespace vsx {

// For an invocation with an output (invocation.output set); the sender's
// key pair (its personal data file `personalData`) and the recipient were
// found. Returns the exit code.
int EncryptThroughStream(const Invocation& invocation, const EncryptRecipient& recipient,
                         const ResolvedPath& personalData);
int DecryptThroughStream(const Invocation& invocation);

}  // namespace vsx
