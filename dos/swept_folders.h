// The folders already swept of old work files (work_files.h), so that a
// call that makes many files in one folder reads that folder once. Only
// the folders seen last are kept, a fixed number, so that a call over any
// number of folders holds the same small memory: a folder forgotten and
// met again is read again, which costs a read of its names and removes
// nothing that a first sweep would have kept.
#pragma once

#include <cstddef>

#include "dos/file_identity.h"

namespace vsx {

// As many as the bulk runner of the command line has files under way at
// once, or more: a folder stays known while its files are being made.
inline constexpr std::size_t kRememberedFolders = 4096;

// True the first time `folder` is seen while it is remembered, when it is
// to be swept. Threads may call it at once; they wait on each other only
// when their folders share one of a few parts of the set.
bool FirstSeenToSweep(const FileIdentity& folder);
// Counts every folder as not swept yet, for tests that make many folders
// in one process (a folder's identity can come back).
void ForgetSweptFolders();

}  // namespace vsx
