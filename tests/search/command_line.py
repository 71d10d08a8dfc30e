"""The command line of vorrex-search: options before FOLDER, `--` ending
them, the last of -i and -S winning, bundled short options, and the usage
errors, each ending with status 2 and one line on standard error.

Arguments: the build folder and the source folder."""
import os
import subprocess
import sys
import tempfile

tool = os.path.join(sys.argv[1], "vorrex-search")


def main():
    failures = []
    with tempfile.TemporaryDirectory() as root:
        with open(os.path.join(root, "a.txt"), "wb") as f:
            f.write(b"-i Needle\nneedle\nNEEDLE int\n")
        # (arguments with ROOT for the folder, status, the rows' line numbers)
        cases = [
            (["ROOT", "needle"], 0, [2]),
            (["-i", "ROOT", "needle"], 0, [1, 2, 3]),
            (["-i", "-S", "ROOT", "Needle"], 0, [1]),       # the last of -i and -S wins
            (["-S", "-i", "ROOT", "Needle"], 0, [1, 2, 3]),
            (["-S", "ROOT", "needle"], 0, [1, 2, 3]),
            (["-iw", "ROOT", "needle"], 0, [1, 2, 3]),      # bundled
            (["-ie", "n.*e", "ROOT"], 0, [1, 2, 3]),         # a value after bundled flags
            (["-e^N", "ROOT"], 0, [3]),                      # a value in the same argument
            (["--", "ROOT", "-i"], 0, [1]),                  # -- ends the options
            (["ROOT", "-i"], 0, [1]),                        # and so does FOLDER
            (["-w", "ROOT", "in"], 1, []),
            (["-e", "needle", "ROOT", "needle"], 2, None),   # -e with a QUERY
            (["-x", "ROOT", "needle"], 2, None),             # an unknown option
            (["-e"], 2, None),                               # a missing value
            (["ROOT"], 2, None),
            (["-e", "a(b", "ROOT"], 2, None),                # an invalid pattern
        ]
        for arguments, status, rows in cases:
            command = [tool] + [root if a == "ROOT" else a for a in arguments]
            result = subprocess.run(command, capture_output=True)
            what = " ".join(arguments)
            if result.returncode != status:
                failures.append("%s: status %d, not %d" % (what, result.returncode, status))
            elif rows is None:
                if result.stdout or result.stderr.count(b"\n") != 1:
                    failures.append("%s: printed %r and said %r" % (what, result.stdout, result.stderr))
            else:
                found = [int(line.split(b":")[1]) for line in result.stdout.splitlines()]
                if found != rows:
                    failures.append("%s: rows %s, not %s" % (what, found, rows))
        # A root is a folder: the invalid pattern is reported, which comes
        # after the folder is taken and before anything is walked.
        for top in ["/", "//"]:
            said = subprocess.run([tool, "-e", "a(b", top], capture_output=True).stderr
            if b"invalid pattern" not in said:
                failures.append("%s: said %r" % (top, said))
        # Trailing slashes leave the printed paths as without them.
        for typed in [root + "/", root + "//"]:
            printed = subprocess.run([tool, typed, "needle"], capture_output=True).stdout
            if printed != (root + "/a.txt:2:1:needle\n").encode():
                failures.append("%s: printed %r" % (typed, printed))
        invalid = subprocess.run([tool, "-e", "a(b", root], capture_output=True).stderr
        if b"missing closing parenthesis" not in invalid or b"offset 3" not in invalid:
            failures.append("an invalid pattern: said %r" % invalid)
    for failure in failures:
        print(failure)
    sys.exit(1 if failures else 0)


main()
