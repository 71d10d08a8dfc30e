"""A file past 4 GiB is searched when the size limit allows, block by block:
a sparse file with its only line of text at the end is found with
--max-file-size 0 and left out with the default limit, and reading it keeps
the memory of a small search. Plain build only: under a sanitizer, reading
4 GiB takes minutes.

Arguments: the build folder and the source folder."""
import os
import resource
import subprocess
import sys
import tempfile

build = sys.argv[1]
tool = os.path.join(build, "vorrex-search")


def sanitized():
    with open(os.path.join(build, "CMakeCache.txt")) as cache:
        for line in cache:
            if line.startswith("VORREX_SANITIZE:"):
                return line.strip().split("=", 1)[1] != ""
    return False


def main():
    if sanitized():
        print("skipped in a sanitizer build")
        return 0
    with tempfile.TemporaryDirectory() as root:
        with open(os.path.join(root, "big"), "wb") as f:
            f.seek(4 * 1024 ** 3 + 100)
            f.write(b"\nthe needle at the end\n")
        found = subprocess.run([tool, "--max-file-size", "0", "-a", root, "needle"], capture_output=True)
        expected = (root + "/big:2:5:the needle at the end\n").encode()
        failures = []
        if found.returncode != 0 or found.stdout != expected:
            failures.append("--max-file-size 0: status %d, %r" % (found.returncode, found.stdout))
        peak_mb = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024
        if peak_mb > 100:
            failures.append("reading it took %d MB" % peak_mb)
        limited = subprocess.run([tool, "-a", root, "needle"], capture_output=True)
        if limited.returncode != 1 or limited.stdout:
            failures.append("default limit: status %d, %r" % (limited.returncode, limited.stdout))
    for failure in failures:
        print(failure)
    return 1 if failures else 0


sys.exit(main())
