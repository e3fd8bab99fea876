#!/usr/bin/env python3
"""Every state a power cut could leave, from an strace log of one command.

The log (strace -f -y -xx -s BIG, the calls of TRACED below) is replayed on a
model of the world folder, which starts as --start holds it. After each call
that changes a file or a name, a cut is tried: a file's data counts as
written only as far as its last fsync made it durable, a folder's names only
as far as the last fsync of that folder; each file's later writes are all
kept or all lost, and each later change of a name in a folder is kept or
lost on its own, in every combination (a seeded sample of them where they
are too many).

The world may span file systems: each folder's is the one the world folder
holds it on (mount points inside it), and each syncs as its kind does:

  disk  (ext2/3/4, xfs, btrfs, f2fs) a syncfs makes every file and name on
        that one device durable;
  fuse  a syncfs and a folder's fsync reach nothing (a daemon may answer
        neither); a file's fsync makes its data durable, and with it each
        name given to that file or taken from it before, which changed its
        inode in the file system below;
  other (tmpfs, ...) a syncfs makes nothing durable; fsyncs count as on a
        disk.

Symbolic links in the start world stay as they are, and each shows the file
it leads to. Each state's files are then held against the rules:

  a cut after the command's last call leaves the world as after it;
  every file outside the program's work names is as before or as after the
  run (absent counts where it was absent);
  --either A:B   A as before, or B as after, or both;
  --together A,B,...   all as before, or all as after;

with --after-start, as they are once the program has started on the state,
as it starts after a power cut. --unsynced PATH is a file of the start
world that a run stopped by force named just before it was stopped (the run
the command finishes): its data was synced before it was named, as every
output's is, but its name counts as a change made before the first call,
durable only from the next sync of its folder.

The replay's end must be the world the run really left, so that the model
is known to follow the calls; each --changes path must differ between
before and after, so that the command really did its work.
"""

import argparse
import hashlib
import itertools
import os
import random
import re
import shlex
import subprocess
import sys
import tempfile

TRACED = ("openat,open,creat,write,pwrite64,writev,pwritev,pwritev2,ftruncate,truncate,"
          "fallocate,fsync,fdatasync,sync,syncfs,linkat,link,renameat,renameat2,rename,"
          "unlinkat,unlink,mkdir,mkdirat,rmdir,close,dup,dup2,dup3,fcntl,lseek,chdir,fchdir,"
          "copy_file_range,sendfile,splice,statfs,fstatfs")

# The file system types (as `stat -f` names them) whose syncfs makes every
# file and name of the device durable.
DISK_TYPES = {"ext2/ext3", "xfs", "btrfs", "f2fs"}


def file_system(path):
    """(kind, device) of the file system that holds `path`: "disk", "fuse"
    or "other", as the module's notes describe them."""
    kind = subprocess.run(["stat", "-f", "-c", "%T", path], capture_output=True, text=True,
                          check=True).stdout.strip()
    kind = "disk" if kind in DISK_TYPES else "fuse" if kind.startswith("fuse") else "other"
    return kind, os.stat(path).st_dev

# Hidden names that the program gives files before their own name.
WORK_NAME = re.compile(r"^\.vsx-[a-z0-9]+$")
# All combinations up to this many open choices; a sample above.
FULL_CHOICES = 12
SAMPLED_STATES = 2048


class Unsupported(Exception):
    pass


def unhex(text):
    """The bytes of a string as strace -xx prints it: all \\x escapes, but for
    what the kernel adds to a path (" (deleted)")."""
    if len(text) % 4 == 0 and text.count("\\x") * 4 == len(text):
        return bytes.fromhex(text.replace("\\x", ""))
    return re.sub(r"\\x([0-9a-f]{2})", lambda m: chr(int(m.group(1), 16)),
                  text).encode("latin-1")


def split_args(text):
    """Top-level arguments of a call; strings and paths are all \\x escapes."""
    args, depth, current, quoted = [], 0, [], False
    for ch in text:
        if quoted:
            current.append(ch)
            quoted = ch != '"'
            continue
        if ch == '"':
            quoted = True
        elif ch in "[{(<":
            depth += 1
        elif ch in "]})>":
            depth -= 1
        elif ch == "," and depth == 0:
            args.append("".join(current).strip())
            current = []
            continue
        current.append(ch)
    if current:
        args.append("".join(current).strip())
    return args


def annotation(arg):
    """The path strace -y adds to a descriptor: 3</x/y> -> (3, '/x/y')."""
    m = re.match(r'^(-?\d+|AT_FDCWD)(?:<(.*)>)?(?:\(deleted\))?$', arg)
    if not m:
        return None, None
    path = m.group(2)
    if path is not None:
        path = unhex(path).decode("latin-1")
    return m.group(1), path


def string_arg(arg):
    if arg.endswith("..."):
        raise Unsupported("a string cut short by strace: raise -s")
    m = re.match(r'^"(.*)"$', arg)
    if not m:
        raise Unsupported("not a string: " + arg)
    return unhex(m.group(1))


CALL = re.compile(
    r"^(\d+)\s+([a-z0-9_]+)\((.*)\)\s+=\s+(-?\d+|\?)(?:<(.*?)>)?(?:\(deleted\))?(?:\s.*)?$")


def calls(log):
    """(name, args, result, result path) of each finished call, in the order
    they finished; a call split by another thread's is joined again."""
    pending = {}
    for raw in log:
        line = raw.rstrip("\n")
        m = re.match(r"^(\d+)\s+(.*)$", line)
        if not m:
            continue
        pid, rest = m.groups()
        if rest.endswith(" <unfinished ...>"):
            pending[pid] = rest[: -len(" <unfinished ...>")]
            # A descriptor is free, and may be another thread's next open,
            # from the moment its close starts, which strace may print
            # after that open.
            if pending[pid].startswith("close("):
                yield "close", split_args(pending[pid][len("close("):]), 0, None
            continue
        r = re.match(r"^<\.\.\. [a-z0-9_]+ resumed>(.*)$", rest)
        if r:
            rest = pending.pop(pid, "") + r.group(1)
        m = CALL.match(pid + " " + rest)
        if not m:
            continue
        _, name, args, result, result_path = m.groups()
        if result == "?" or name == "close" and r:
            continue
        if result_path is not None:
            result_path = unhex(result_path).decode("latin-1")
        yield name, split_args(args), int(result), result_path


class Inode:
    def __init__(self, device, data=b""):
        self.device = device
        self.base = bytes(data)
        self.now = bytearray(data)
        self.ops = []  # (step, offset, bytes) writes; (step, length, None) truncations
        self.syncs = [0]


class Folder:
    def __init__(self, entries, fs):
        self.base = dict(entries)  # name -> inode number, "dir" or ("link", world path or None)
        self.now = dict(entries)
        self.ops = []  # (step, kind, name, other, inode the change names)
        self.syncs = [0]
        self.kind, self.device = fs

    def durable(self, op, step, inodes):
        """Whether a change of this folder's names is durable at `step`: a
        sync of the folder since, or on FUSE a sync of the file it named."""
        if op[0] <= synced_at(self.syncs, step):
            return True
        return (self.kind == "fuse" and isinstance(op[4], int)
                and synced_at(inodes[op[4]].syncs, step) > op[0])


def synced_at(syncs, step):
    return max(s for s in syncs if s <= step)


class World:
    def __init__(self, start, root):
        self.root = os.path.realpath(root)
        self.inodes = []
        self.folders = {}
        for here, dirs, files in os.walk(start):
            rel = os.path.relpath(here, start)
            rel = "" if rel == "." else rel
            fs = file_system(os.path.join(self.root, rel))
            entries = {}
            for f in files + [d for d in dirs if os.path.islink(os.path.join(here, d))]:
                full = os.path.join(here, f)
                if os.path.islink(full):
                    target = os.path.normpath(os.path.join(here, os.readlink(full)))
                    inside = os.path.relpath(target, start)
                    entries[f] = ("link", None if inside.startswith("..") else inside)
                    continue
                if not os.path.isfile(full):
                    raise Unsupported("only files, folders and links in the start world: " + full)
                with open(full, "rb") as fh:
                    entries[f] = self.new_inode(fs[1], fh.read())
            for d in dirs:
                if not os.path.islink(os.path.join(here, d)):
                    entries[d] = "dir"
            self.folders[rel] = Folder(entries, fs)
        self.fds = {}  # fd -> [kind, what, offset, append]
        self.step = 0
        self.cwd = None

    def new_inode(self, device, data=b""):
        self.inodes.append(Inode(device, data))
        return len(self.inodes) - 1

    def rel(self, path):
        """The world-relative path of an absolute one, or None outside it."""
        path = os.path.normpath(path)
        if path == self.root:
            return ""
        if not path.startswith(self.root + "/"):
            return None
        return path[len(self.root) + 1:]

    def place(self, rel):
        folder, name = os.path.split(rel)
        if folder not in self.folders:
            raise Unsupported("a folder the start world did not have: " + rel)
        return self.folders[folder], name

    def resolve(self, dirarg, patharg):
        """Absolute path of a name given relative to a descriptor or the cwd."""
        path = string_arg(patharg).decode("latin-1")
        if path.startswith("/"):
            return path
        fd, base = annotation(dirarg) if dirarg is not None else ("AT_FDCWD", None)
        if fd == "AT_FDCWD" and base is None:
            base = self.cwd
        if base is None:
            raise Unsupported("a relative path without its folder: " + patharg)
        return os.path.join(base, path)

    def inode_of_fd(self, fdarg):
        fd, _ = annotation(fdarg)
        entry = self.fds.get(fd)
        return entry if entry and entry[0] == "file" else None

    # Changes, each one step.
    def data_op(self, ino, offset, data):
        self.step += 1
        inode = self.inodes[ino]
        if data is None:
            del inode.now[offset:]
            inode.now.extend(b"\0" * (offset - len(inode.now)))
        else:
            if offset > len(inode.now):
                inode.now.extend(b"\0" * (offset - len(inode.now)))
            inode.now[offset:offset + len(data)] = data
        inode.ops.append((self.step, offset, data))

    def name_op(self, folder, kind, name, other):
        self.step += 1
        named = other if kind == "link" else folder.now.get(name)
        folder.ops.append((self.step, kind, name, other, named))
        apply_name_op(folder.now, kind, name, other)

    def sync(self, things):
        """A sync is a step of its own: what came before it is durable."""
        self.step += 1
        for thing in things:
            thing.syncs.append(self.step)

    def apply(self, name, args, result, result_path):
        if result < 0:
            return
        if name in ("chdir", "fchdir"):
            raise Unsupported("the program changed folder: " + name)
        if name in ("open", "openat", "creat"):
            self.open(name, args, result, result_path)
        elif name == "close":
            self.fds.pop(annotation(args[0])[0], None)
        elif name in ("dup", "dup2", "dup3") or (name == "fcntl" and "F_DUPFD" in args[1]):
            old = self.fds.get(annotation(args[0])[0])
            if old:
                self.fds[str(result)] = old
        elif name == "fcntl":
            pass  # flags and locks: no change of a file
        elif name == "lseek":
            entry = self.inode_of_fd(args[0])
            if entry:
                entry[2] = result
        elif name in ("write", "pwrite64"):
            entry = self.inode_of_fd(args[0])
            if entry:
                data = string_arg(args[1])[:result]
                if name == "pwrite64":
                    self.data_op(entry[1], int(args[3]), data)
                else:
                    offset = len(self.inodes[entry[1]].now) if entry[3] else entry[2]
                    self.data_op(entry[1], offset, data)
                    entry[2] = offset + len(data)
        elif name == "ftruncate":
            entry = self.inode_of_fd(args[0])
            if entry:
                self.data_op(entry[1], int(args[1]), None)
        elif name in ("fsync", "fdatasync"):
            fd, _ = annotation(args[0])
            entry = self.fds.get(fd)
            if entry and entry[0] == "file":
                self.sync([self.inodes[entry[1]]])
            elif entry and entry[0] == "dir" and self.folders[entry[1]].kind != "fuse":
                self.sync([self.folders[entry[1]]])
            elif entry:
                self.step += 1  # a folder's sync that reaches no disk
        elif name in ("statfs", "fstatfs"):
            pass  # the program's view of the file system; the model has its own
        elif name in ("sync", "syncfs"):
            self.sync_devices(name, args)
        elif name in ("mkdir", "mkdirat"):
            target = self.resolve(*(args[:2] if name == "mkdirat" else (None, args[0])))
            rel = self.rel(target)
            if rel is not None:
                folder, leaf = self.place(rel)
                self.folders[rel] = Folder({}, (folder.kind, folder.device))
                self.name_op(folder, "link", leaf, "dir")
        elif name in ("linkat", "link"):
            self.link(name, args)
        elif name in ("renameat", "renameat2", "rename"):
            self.rename(name, args)
        elif name in ("unlinkat", "unlink"):
            target = self.resolve(*(args[:2] if name == "unlinkat" else (None, args[0])))
            rel = self.rel(target)
            if rel is not None:
                if name == "unlinkat" and "AT_REMOVEDIR" in args[2]:
                    raise Unsupported("a folder removed: " + rel)
                folder, leaf = self.place(rel)
                self.name_op(folder, "unlink", leaf, None)
        else:
            self.unmodelled(name, args)

    def sync_devices(self, name, args):
        """sync: every disk; syncfs: the one file system of its descriptor,
        and only if it is a disk."""
        devices = {f.device for f in self.folders.values() if f.kind == "disk"}
        if name == "syncfs":
            entry = self.fds.get(annotation(args[0])[0])
            folder = None
            if entry and entry[0] == "dir":
                folder = self.folders[entry[1]]
            device = (folder.device if folder else
                      self.inodes[entry[1]].device if entry else None)
            devices &= {device}
        self.sync([thing for thing in list(self.inodes) + list(self.folders.values())
                   if thing.device in devices])

    def unmodelled(self, name, args):
        for arg in args:
            _, path = annotation(arg)
            if path is not None and self.rel(path) is not None:
                raise Unsupported("a call the model does not know, on the world: " + name)
        if name in ("truncate", "rmdir"):
            raise Unsupported("a call the model does not know: " + name)

    def open(self, name, args, result, result_path):
        flags = args[2] if name == "openat" else args[1] if name == "open" else "O_CREAT"
        rel = self.rel(result_path) if result_path else None
        if "O_TMPFILE" in flags:
            where = self.rel(self.resolve(*(args[:2] if name == "openat" else (None, args[0]))))
            if where is None:
                return
            device = self.folders[where].device
            self.fds[str(result)] = ["file", self.new_inode(device), 0, False]
            return
        if rel is None:
            return
        if "O_DIRECTORY" in flags or rel in self.folders:
            self.fds[str(result)] = ["dir", rel, 0, False]
            return
        folder, leaf = self.place(rel)
        ino = folder.now.get(leaf)
        if ino is None:
            if "O_CREAT" not in flags:
                raise Unsupported("opened a file the model does not have: " + rel)
            ino = self.new_inode(folder.device)
            self.name_op(folder, "link", leaf, ino)
        elif not isinstance(ino, int):
            raise Unsupported("opened what is no file: " + rel)
        elif "O_TRUNC" in flags and ("O_WRONLY" in flags or "O_RDWR" in flags):
            self.data_op(ino, 0, None)
        self.fds[str(result)] = ["file", ino, 0, "O_APPEND" in flags]

    def link(self, name, args):
        if name == "linkat":
            olddir, oldpath, newdir, newpath, flags = args
        else:
            olddir, oldpath, newdir, newpath, flags = None, args[0], None, args[1], ""
        target = self.rel(self.resolve(newdir, newpath))
        if target is None:
            return
        source = string_arg(oldpath).decode("latin-1")
        m = re.match(r"^/proc/self/fd/(\d+)$", source)
        if m:
            entry = self.fds.get(m.group(1))
        elif source == "" and "AT_EMPTY_PATH" in flags:
            entry = self.inode_of_fd(olddir)
        else:
            rel = self.rel(self.resolve(olddir, oldpath))
            folder, leaf = self.place(rel)
            entry = ["file", folder.now[leaf]]
        if not entry or entry[0] != "file":
            raise Unsupported("a link of something the model does not have: " + source)
        folder, leaf = self.place(target)
        self.name_op(folder, "link", leaf, entry[1])

    def rename(self, name, args):
        if name == "rename":
            old, new = self.resolve(None, args[0]), self.resolve(None, args[1])
        else:
            old, new = self.resolve(args[0], args[1]), self.resolve(args[2], args[3])
        old, new = self.rel(old), self.rel(new)
        if old is None and new is None:
            return
        if old is None or new is None or os.path.dirname(old) != os.path.dirname(new):
            raise Unsupported("a rename between folders: %s -> %s" % (old, new))
        folder, leaf = self.place(old)
        self.name_op(folder, "rename", leaf, os.path.basename(new))


def apply_name_op(entries, kind, name, other):
    """One change of a folder's names; a change whose file is not there (an
    earlier change it needs was lost) leaves the names as they are."""
    if kind == "link":
        entries.setdefault(name, other)
    elif kind == "unlink":
        entries.pop(name, None)
    elif kind == "rename" and name in entries:
        entries[other] = entries.pop(name)


class Checker:
    def __init__(self, world, either, together):
        self.world = world
        self.either = either
        self.together = together
        self.hashes = {}

    def content(self, ino, upto, sized_to=None):
        """The file's bytes with its changes up to step `upto`; with
        `sized_to`, at the length the changes up to that step gave it, the
        bytes past those of `upto` all zero: the size was kept and the data
        lost, as a cut between a write and its sync can leave a file on
        ext4."""
        if sized_to is not None:
            data = self.content(ino, upto)
            length = len(self.content(ino, sized_to))
            del data[length:]
            data.extend(b"\0" * (length - len(data)))
            return data
        inode = self.world.inodes[ino]
        data = bytearray(inode.base)
        for step, offset, chunk in inode.ops:
            if step > upto:
                break
            if chunk is None:
                del data[offset:]
                data.extend(b"\0" * (offset - len(data)))
            else:
                if offset > len(data):
                    data.extend(b"\0" * (offset - len(data)))
                data[offset:offset + len(chunk)] = chunk
        return data

    def hashed(self, files):
        """The files outside the work names, each as the hash of its bytes."""
        result = {}
        for path, key in files.items():
            if WORK_NAME.match(os.path.basename(path)):
                continue
            if key not in self.hashes:
                self.hashes[key] = hashlib.sha256(self.content(*key)).hexdigest()
            result[path] = self.hashes[key]
        return result

    def materialize(self, files, folder):
        for rel in self.world.folders:
            os.makedirs(os.path.join(folder, rel), exist_ok=True)
        for path, key in files.items():
            with open(os.path.join(folder, path), "wb") as fh:
                fh.write(self.content(*key))

    def view(self, step, kept_names, kept_data, sized_data=frozenset()):
        """Every file's content after a cut at `step`: names as each folder's
        last sync made them plus the later changes in `kept_names`, data as
        each file's last sync made it, or all of it for files in
        `kept_data`, or its later length with its later bytes lost for
        files in `sized_data`. A folder whose own name was lost takes its
        files with it; a link shows the file it leads to, if that is there."""
        files = {}
        links = {}
        present = {""}
        inodes = self.world.inodes
        for rel in sorted(self.world.folders, key=lambda r: r.count("/") if r else -1):
            folder = self.world.folders[rel]
            if rel not in present:
                continue
            entries = dict(folder.base)
            for op in folder.ops:
                if op[0] <= step and (op[0] in kept_names or folder.durable(op, step, inodes)):
                    apply_name_op(entries, *op[1:4])
            for leaf, ino in entries.items():
                if ino == "dir":
                    present.add(os.path.join(rel, leaf))
                    continue
                if isinstance(ino, tuple):
                    links[os.path.join(rel, leaf)] = ino[1]
                    continue
                synced = synced_at(self.world.inodes[ino].syncs, step)
                if ino in kept_data:
                    files[os.path.join(rel, leaf)] = (ino, step)
                elif ino in sized_data:
                    files[os.path.join(rel, leaf)] = (ino, synced, step)
                else:
                    files[os.path.join(rel, leaf)] = (ino, synced)
        for path, target in links.items():
            if target in files:
                files[path] = files[target]
        return files

    def grew(self, ino, step):
        """Whether the file is longer at `step` than its last sync left it."""
        synced = synced_at(self.world.inodes[ino].syncs, step)
        return len(self.content(ino, step)) > len(self.content(ino, synced))

    def pending(self, step):
        inodes = self.world.inodes
        names = [op[0] for folder in self.world.folders.values() for op in folder.ops
                 if op[0] <= step and not folder.durable(op, step, inodes)]
        # Only files that have a name by then can show.
        named = {ino for folder in self.world.folders.values() for ino in folder.base.values()}
        named |= {op[3] for folder in self.world.folders.values() for op in folder.ops
                  if op[1] == "link" and op[0] <= step}
        data = [ino for ino in named if isinstance(ino, int) and any(
            synced_at(self.world.inodes[ino].syncs, step) < op[0] <= step
            for op in self.world.inodes[ino].ops)]
        return names, data

    def faults(self, files, before, after):
        def state(path):
            now = files.get(path)
            return ("before" if now == before.get(path) else
                    "after" if now == after.get(path) else "torn")
        found = []
        for path in sorted(set(files) | set(before) | set(after)):
            if state(path) == "torn":
                found.append("%s is neither as before nor as after (%s)" % (
                    path, "present" if path in files else "absent"))
        for a, b in self.either:
            if state(a) != "before" and state(b) != "after":
                found.append("%s is not as before and %s not as after" % (a, b))
        for group in self.together:
            states = {state(p) for p in group}
            if len(states) > 1:
                found.append("split: " + ", ".join("%s %s" % (p, state(p)) for p in group))
        return found


def choices(names, data, grown, rng):
    """(kept names, kept data, sized data) for each cut at one point: a name
    change kept or lost, a file's later data kept or lost, or, for a file
    that grew, its length kept and its later bytes lost. All combinations,
    or the all-kept, all-lost, each single choice and a seeded sample."""
    every = [("n", x, (False, True)) for x in names]
    every += [("d", x, (False, True, "sized") if x in grown else (False, True)) for x in data]
    count = 1
    for _, _, options in every:
        count *= len(options)
    if count <= 2 ** FULL_CHOICES:
        subsets = itertools.product(*(options for _, _, options in every))
    else:
        picks = [[True] * len(every), [False] * len(every)]
        for i, (_, _, options) in enumerate(every):
            for value in options:
                pick = [False if value else True] * len(every)
                pick[i] = value
                picks.append(pick)
        picks += [[rng.choice(options) for _, _, options in every] for _ in range(SAMPLED_STATES)]
        subsets = picks
    for subset in subsets:
        chosen = list(zip(every, subset))
        yield ({x for (k, x, _), v in chosen if k == "n" and v is True},
               {x for (k, x, _), v in chosen if k == "d" and v is True},
               {x for (k, x, _), v in chosen if k == "d" and v == "sized"})


def disk_files(root):
    files = {}
    for here, _, names in os.walk(root):
        for f in names:
            full = os.path.join(here, f)
            with open(full, "rb") as fh:
                files[os.path.relpath(full, root)] = hashlib.sha256(fh.read()).hexdigest()
    return files


def after_start(checker, state, command):
    """The files of `state` once the program has started on it."""
    with tempfile.TemporaryDirectory() as folder:
        checker.materialize(state, folder)
        subprocess.run([arg.replace("{}", folder) for arg in shlex.split(command)], check=True,
                       stdout=subprocess.DEVNULL)
        return {p: h for p, h in disk_files(folder).items()
                if not WORK_NAME.match(os.path.basename(p))}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--traced", action="store_true", help="print the calls to trace")
    parser.add_argument("--start")
    parser.add_argument("--world")
    parser.add_argument("--cwd")
    parser.add_argument("--trace")
    parser.add_argument("--either", action="append", default=[])
    parser.add_argument("--together", action="append", default=[])
    parser.add_argument("--changes", action="append", default=[])
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--after-start", help="the start to run on each state, {} its folder")
    parser.add_argument("--unsynced", action="append", default=[])
    opts = parser.parse_args()
    if opts.traced:
        print(TRACED)
        return 0

    world = World(opts.start, opts.world)
    world.cwd = os.path.realpath(opts.cwd)
    for rel in opts.unsynced:
        folder, leaf = world.place(rel)
        ino = folder.base.pop(leaf)
        del folder.now[leaf]
        world.name_op(folder, "link", leaf, ino)
    points = [0]
    try:
        with open(opts.trace, encoding="latin-1") as log:
            for call in calls(log):
                world.apply(*call)
                if world.step != points[-1]:
                    points.append(world.step)
    except Unsupported as why:
        print("FAIL the replay cannot model this run: %s" % why)
        return 1

    checker = Checker(world, [tuple(e.split(":", 1)) for e in opts.either],
                      [t.split(",") for t in opts.together])
    everything = ({op[0] for f in world.folders.values() for op in f.ops},
                  set(range(len(world.inodes))))
    before = checker.hashed(checker.view(0, set(), set()))
    after = checker.hashed(checker.view(world.step, *everything))
    real = {p: h for p, h in disk_files(opts.world).items()
            if not WORK_NAME.match(os.path.basename(p))}
    if after != real:
        print("FAIL the replay's end is not the world the run left:")
        for p in sorted(set(after) | set(real)):
            if after.get(p) != real.get(p):
                print("    %s: replay %s, disk %s" % (p, after.get(p), real.get(p)))
        return 1
    unchanged = [p for p in opts.changes if before.get(p) == after.get(p)]
    if unchanged:
        print("FAIL the run did not change %s" % ", ".join(unchanged))
        return 1

    rng = random.Random(opts.seed)
    tried = 0
    distinct = set()
    failures = []
    failing = 0  # distinct states with a fault
    for step in sorted(set(points)):
        names, data = checker.pending(step)
        grown = {ino for ino in data if checker.grew(ino, step)}
        for kept_names, kept_data, sized_data in choices(names, data, grown, rng):
            state = checker.view(step, kept_names, kept_data, sized_data)
            tried += 1
            key = (step == world.step, tuple(sorted(state.items())))
            if key in distinct:
                continue
            distinct.add(key)
            if opts.after_start:
                files = after_start(checker, state, opts.after_start)
            else:
                files = checker.hashed(state)
            found = checker.faults(files, before, after)
            # Once the command has ended, all it did is durable.
            if step == world.step and files != after:
                found.append("the command has ended, yet the world is not as after it")
            failing += bool(found)
            for fault in found:
                failures.append("cut after step %d of %d, keeping %d of %d later name changes "
                                "and %d of %d files' unsynced data: %s" % (
                                    step, world.step, len(kept_names), len(names),
                                    len(kept_data), len(data), fault))
    print("%d points, %d crash states (%d distinct), %d faults in %d of them" % (
        len(set(points)), tried, len(distinct), len(failures), failing))
    for f in failures[:10]:
        print("    " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
