// Work files: a file being made that has a hidden work name (`.vsx-` and
// six letters or digits, host_file.h) beside its target, and the sweep
// that removes the ones a run stopped by force (a kill, a power cut) left
// behind.
//
// A work file stays in use for as long as its run holds it open: while
// it is written, while it waits, complete, for the rest of its group,
// for a slow input, for an answer or for the drive lock, and while its
// process is stopped. So the run locks each work file's own descriptor
// (`LockWorkFile`), from before the file has its work name until it is
// closed, and the sweep removes only a file whose lock it can take
// itself. The kernel lets go of the lock when the last descriptor goes,
// however the run ends, so that a file nobody holds is a file nobody
// will name.
//
// The lock is taken twice, as an `flock` and as an open file
// description's `fcntl` lock, and the sweep must find both free: each
// reaches holders the other can miss. A FUSE daemon that passes locks on
// to its own files as `fcntl` locks holds them all in its one process,
// where they never exclude each other, but passes each `flock` on its own
// file; a machine that serves its folder over NFS gives its clients'
// locks to its own files as `fcntl` locks, which no `flock` there sees. A
// kind of lock that the file system refuses tells nothing, as no run
// could take it there either; a file that neither kind can lock is never
// removed.
//
// Where the locks are this machine's kernel's alone and nothing else can
// use the files (the local file systems), the locks are all the sweep
// asks. Elsewhere (FUSE, NFS, CIFS and the rest) a lock may reach only the
// processes of this machine, so a work file must also be
// `kLeftoverAgeSeconds` old by the file system's own clock: another
// machine's run still writing keeps its file that way.
#pragma once

#include "dos/file_identity.h"

namespace vsx {

// Locks the open work file `fd` as in use for as long as its open file
// description lives (both locks, exclusive, waiting for a sweep that
// holds them for a moment): 0 where either kind was had, else the errno of
// the `flock` refused.
int LockWorkFile(int fd);

// Whether the file system that holds the open file or folder `fd` is one
// whose locks every process that can reach its files takes part in: a
// local one, whose locks the sweep goes by alone. A work file's lock
// refused there must fail the file, as nothing else would keep it.
bool LocksReachEveryHolder(int fd);

// How old a work file must be, on file systems where the lock may not
// reach every holder, before a sweep removes it.
inline constexpr int kLeftoverAgeSeconds = 600;

// Removes the work files that no run holds from the program's own
// folders, C:\ and C:\vsx10. Failures are ignored.
void RemoveLeftoverWorkFiles();

// The same in the open folder `dirFd` (its identity `folder`), where a new
// file `madeFd` was just made (`OutputFile`), whose times are the file
// system's clock: once for each folder while it is remembered (see
// swept_folders.h), so that many files made in one folder read it once.
void SweepLeftoverWorkFilesOnce(int dirFd, const FileIdentity& folder, int madeFd);

}  // namespace vsx
