// The file subcommands, each given a parsed command line; each returns its
// exit code and reports the run-time errors of each file itself.
#pragma once

#include "cli/args/arguments.h"

namespace vsx {

int ShowInfo(const Invocation& invocation);
int EncryptFiles(const Invocation& invocation);
int DecryptFiles(const Invocation& invocation);

}  // namespace vsx
