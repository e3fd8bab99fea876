// Giving a complete file, under a hidden work name, a name that must be
// free: never replacing a file that holds the name, whatever the file
// system offers. Not for use outside dos/.
//
// Three ways, the first the file system allows:
//   1. a rename that never replaces (renameat2 with RENAME_NOREPLACE);
//   2. a second link, which never replaces either; the work name is then
//      removed once the file is closed: NFS and FUSE daemons keep the
//      removed name of a file still open aside under a hidden name of their
//      own (.nfsXXXX, .fuse_hiddenXXXX), which a crash would leave behind,
//      a whole second copy of the new file;
//   3. a claim: the name is taken by a new, empty file with no permission
//      bits, made only if the name is free (O_CREAT|O_EXCL); once the claim
//      is found still in place and untouched, the work file is renamed over
//      it. Cloud-style FUSE mounts and some network file systems have
//      neither 1 nor 2.
//
// A stop between claim and rename leaves the claim under the name: empty,
// with no permission bits at all (`----------`, which no one but the
// superuser can open), the user's own. It holds nothing, so it costs no
// data; a later run takes it as free once it is `kLeftoverAgeSeconds` old
// (see `IsLeftClaim`), as old as a work file must be before it is swept,
// so that the claim of a run still going is never taken.
//
// What no way closes: between the check of the claim and the rename over
// it, another program that renames a file of its own over the claim, or
// that as the superuser writes into it, loses that file to the rename. The
// window is two system calls wide, and only where the file system has
// neither way 1 nor way 2.
#pragma once

#include <sys/stat.h>

#include <ctime>

namespace vsx {

// How naming a new file ended.
enum class NewNameResult {
  kNamed,
  kLinked,  // named, and the work name still there, to be removed once closed
  kTaken,   // another file holds the name: nothing named
  kFailed,  // errno says why
  kNoWay,   // the file system refuses all three ways: errno is the claim's
};

// Names the work file `from` as `to` in `dirFd`. The work name goes where
// the file is named, but by a link (`kLinked`).
NewNameResult NameNewFile(int dirFd, const char* from, const char* to);

// Whether `st` is of a claim that a stopped run left: a regular file of the
// user's own, empty, with no permission bits and one name, last changed
// `kLeftoverAgeSeconds` before `now` or more. Such a name counts as free: a
// new file is named over it (where it is named, the age is measured again
// by the file system's own clock).
bool IsLeftClaim(const struct stat& st, time_t now = time(nullptr));

}  // namespace vsx
