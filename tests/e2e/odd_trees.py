"""A tree with what a real disk holds besides plain files: a link back up
the tree, a named pipe, a link to nothing, a file over the size limit, a
device. The search lists the plain files' matches, ends, and opens no
device."""

import ctypes
import ctypes.util
import os
import stat
import struct

import harness

_libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
_IN_OPEN, _IN_NONBLOCK = 0x20, 0o4000


def names_opened(folder, action):
    """Runs action() and returns the names of the entries of folder that
    anything opened meanwhile (inotify's open events)."""
    watch = _libc.inotify_init1(_IN_NONBLOCK)
    if watch < 0 or _libc.inotify_add_watch(watch, folder.encode(), _IN_OPEN) < 0:
        raise OSError(ctypes.get_errno(), "inotify")
    try:
        action()
        events = b""
        while True:
            try:
                events += os.read(watch, 65536)
            except BlockingIOError:
                break
    finally:
        os.close(watch)
    names, at = set(), 0
    while at < len(events):
        _, _, _, size = struct.unpack_from("iIII", events, at)
        names.add(events[at + 16:at + 16 + size].rstrip(b"\0").decode())
        at += 16 + size
    return names


class OddTreeTest(harness.VorrexTest):

    def test_search_ends_with_the_plain_files_matches(self):
        tree = self.make_tree({"a.txt": "a needle\n", "sub/b.txt": "b needle\n"})
        os.symlink("..", os.path.join(tree, "sub", "loop"))
        os.symlink("missing.txt", os.path.join(tree, "gone.txt"))
        os.mkfifo(os.path.join(tree, "pipe.txt"))
        with open(os.path.join(tree, "big.txt"), "wb") as big:
            big.write(b"needle\n")
            big.truncate(20 * 1000 * 1000)  # over the default limit of 10 MB
        vorrex = self.start(saved_paths=tree, saved_queries="needle")
        vorrex.wait_for_rows(["header", "match", "header", "match", "empty"])

    def test_device_files_are_never_opened(self):
        # Opening a device can act: a watchdog arms, a camera lights up, a
        # tape rewinds. This one has the numbers of /dev/null.
        tree = self.make_tree({"a.txt": "a needle\n"})
        try:
            os.mknod(os.path.join(tree, "device.txt"), 0o666 | stat.S_IFCHR, os.makedev(1, 3))
        except PermissionError:
            self.skipTest("making a device node needs root")

        def search():
            vorrex = self.start(saved_paths=tree, saved_queries="needle")
            vorrex.wait_for_rows(["header", "match", "empty"])
        opened = names_opened(tree, search)
        self.assertIn("a.txt", opened)
        self.assertNotIn("device.txt", opened)


if __name__ == "__main__":
    harness.main()
