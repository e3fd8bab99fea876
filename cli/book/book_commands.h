// The key and book subcommands, each given a parsed command line; each
// returns its exit code. A run-time error reaches the caller.
#pragma once

#include <vector>

#include "cli/args/arguments.h"

namespace vsx {

int ShowOwnKey();
int MakeNewKey(const Invocation& invocation);
int RestoreKey(const Invocation& invocation);
int ListBook(const Invocation& invocation);
int AddToBook(const Invocation& invocation);
int DeleteFromBook(const Invocation& invocation);
int CheckBook();
// Names each damaged line of the book on standard error, for `book`,
// `book check` and `book export`; the exit code of what was found. The
// records found damaged go to `slots` where it is given, so that what
// scripts read leaves them out.
int ReportBookDamage(std::vector<int>* slots = nullptr);
int ExportBook(const Invocation& invocation);
int ImportBook(const Invocation& invocation);

}  // namespace vsx
