// The subcommands, each given a parsed command line; each returns its exit
// code. A run-time error of the key and book subcommands reaches the
// caller; the file subcommands report theirs for each file.
#pragma once

#include <vector>

#include "cli/arguments.h"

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
int ShowInfo(const Invocation& invocation);
int EncryptFiles(const Invocation& invocation);
int DecryptFiles(const Invocation& invocation);

}  // namespace vsx
