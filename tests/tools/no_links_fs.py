#!/usr/bin/env python3
"""A FUSE passthrough of BACKING on MOUNT that has no hard links, as
cloud-style mounts have none: link() gives EPERM, and a rename with flags
(RENAME_NOREPLACE) is refused by the kernel, since the daemon knows none.

  no_links_fs.py BACKING MOUNT [--no-replacing-rename] [--plant NAME=FILE]
                 [--clock-behind SECONDS]

--no-replacing-rename  a rename onto a name that exists gives EPERM too, so
                       that no way of naming a new file is left;
--plant NAME=FILE      once a file named NAME is made empty with no
                       permission bits, the daemon renames FILE over it at
                       once: another program taking the name in the moment
                       between a claim and the rename over it;
--clock-behind S       the daemon's clock runs S seconds behind this
                       machine's, as a server's may: every time it stamps
                       reads S seconds earlier, and a time set is kept.

Entries and attributes are not cached, so that each look-up sees the
backing folder as it is. Runs in the foreground until unmounted.
"""

import argparse
import errno
import os
import sys

try:
    from fusepy import FUSE, FuseOSError, Operations
except ImportError:  # as the module is named where it is installed by pip
    from fuse import FUSE, FuseOSError, Operations


class NoLinks(Operations):
    def __init__(self, root, no_replacing_rename, plant, clock_behind):
        self.root = os.path.realpath(root)
        self.no_replacing_rename = no_replacing_rename
        self.plant = plant
        self.clock_behind = clock_behind

    def full(self, path):
        return os.path.join(self.root, path.lstrip("/"))

    def call(self, fn, *args):
        try:
            return fn(*args)
        except OSError as e:
            raise FuseOSError(e.errno)

    def getattr(self, path, fh=None):
        st = self.call(os.fstat, fh) if fh is not None else self.call(os.lstat, self.full(path))
        keys = ("st_mode", "st_ino", "st_nlink", "st_uid", "st_gid", "st_size", "st_atime",
                "st_mtime", "st_ctime")
        attrs = {k: getattr(st, k) for k in keys}
        for k in ("st_atime", "st_mtime", "st_ctime"):
            attrs[k] = getattr(st, k + "_ns") / 1e9 - self.clock_behind
        return attrs

    def access(self, path, mode):
        if not os.access(self.full(path), mode):
            raise FuseOSError(errno.EACCES)

    def readdir(self, path, fh):
        return [".", ".."] + self.call(os.listdir, self.full(path))

    def readlink(self, path):
        return self.call(os.readlink, self.full(path))

    def mkdir(self, path, mode):
        return self.call(os.mkdir, self.full(path), mode)

    def rmdir(self, path):
        return self.call(os.rmdir, self.full(path))

    def unlink(self, path):
        return self.call(os.unlink, self.full(path))

    def symlink(self, target, source):
        return self.call(os.symlink, source, self.full(target))

    def link(self, target, source):
        raise FuseOSError(errno.EPERM)

    def rename(self, old, new):
        if self.no_replacing_rename and os.path.lexists(self.full(new)):
            raise FuseOSError(errno.EPERM)
        return self.call(os.rename, self.full(old), self.full(new))

    def chmod(self, path, mode):
        return self.call(os.chmod, self.full(path), mode)

    def chown(self, path, uid, gid):
        return self.call(os.chown, self.full(path), uid, gid)

    def utimens(self, path, times=None):
        if times is not None:
            times = tuple(t + self.clock_behind for t in times)
        return self.call(os.utime, self.full(path), times)

    def truncate(self, path, length, fh=None):
        if fh is not None:
            return self.call(os.ftruncate, fh, length)
        return self.call(os.truncate, self.full(path), length)

    def statfs(self, path):
        st = self.call(os.statvfs, self.full(path))
        keys = ("f_bavail", "f_bfree", "f_blocks", "f_bsize", "f_favail", "f_ffree", "f_files",
                "f_flag", "f_frsize", "f_namemax")
        return {k: getattr(st, k) for k in keys}

    def open(self, path, flags):
        return self.call(os.open, self.full(path), flags)

    def create(self, path, mode, fi=None):
        # Only called for a name the kernel found free: made only if it still is.
        fd = self.call(os.open, self.full(path), os.O_RDWR | os.O_CREAT | os.O_EXCL, mode)
        name = path.lstrip("/")
        if self.plant and name == self.plant[0] and mode & 0o7777 == 0:
            os.rename(self.full(self.plant[1]), self.full(path))
            self.plant = None
        return fd

    def read(self, path, size, offset, fh):
        return self.call(os.pread, fh, size, offset)

    def write(self, path, data, offset, fh):
        return self.call(os.pwrite, fh, data, offset)

    def flush(self, path, fh):
        return 0

    def release(self, path, fh):
        return self.call(os.close, fh)

    def fsync(self, path, datasync, fh):
        return self.call(os.fdatasync if datasync else os.fsync, fh)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("backing")
    parser.add_argument("mount")
    parser.add_argument("--no-replacing-rename", action="store_true")
    parser.add_argument("--plant")
    parser.add_argument("--clock-behind", type=float, default=0)
    opts = parser.parse_args()
    plant = tuple(opts.plant.split("=", 1)) if opts.plant else None
    os.umask(0)
    FUSE(NoLinks(opts.backing, opts.no_replacing_rename, plant, opts.clock_behind), opts.mount,
         foreground=True, nothreads=True, entry_timeout=0, attr_timeout=0, negative_timeout=0,
         use_ino=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
