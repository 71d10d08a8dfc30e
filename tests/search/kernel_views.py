"""The kernel's views of the running system (procfs, sysfs) are not entered
when the walk reaches them through a folder link or a mount point below the
searched folder, so a search of a tree holding links to /proc and /sys ends
at once with the tree's own rows; a search started inside such a view
still runs.

Arguments: the build folder and the source folder."""
import os
import subprocess
import sys
import tempfile

tool = os.path.join(sys.argv[1], "vorrex-search")


def search(*arguments):
    try:
        return subprocess.run([tool, "--no-ignore", "-a"] + list(arguments), capture_output=True, timeout=30)
    except subprocess.TimeoutExpired:
        return subprocess.CompletedProcess(arguments, -1, b"(still walking after 30 s)", b"")


def main():
    failures = []
    with tempfile.TemporaryDirectory() as root:
        with open(os.path.join(root, "a.txt"), "w") as f:
            f.write("hello\n")
        os.symlink("/proc", os.path.join(root, "proc"))
        os.symlink("/sys", os.path.join(root, "sys"))
        found = search(root, "hello")
        if found.returncode != 0 or found.stdout != (root + "/a.txt:1:1:hello\n").encode():
            failures.append("tree with links: status %d, %r" % (found.returncode, found.stdout))
        # "PPid:" stands in /proc/PID/status of every process.
        absent = search(root, "PPid:")
        if absent.returncode != 1 or absent.stdout:
            failures.append("the links were entered: %r" % absent.stdout[:200])
    inside = search("/proc/self/fdinfo", "pos:")
    if inside.returncode != 0 or b"/proc/self/fdinfo/0:1:1:pos:" not in inside.stdout:
        failures.append("a search inside /proc: status %d, %r" % (inside.returncode, inside.stdout[:200]))
    for failure in failures:
        print(failure)
    return 1 if failures else 0


sys.exit(main())
