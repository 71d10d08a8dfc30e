"""vorrex-search against a plain recursive literal search of a tree full of
awkward files: both must print the same rows in the same order.

Arguments: the build folder and the source folder."""
import os
import shutil
import stat
import subprocess
import sys
import tempfile

build = sys.argv[1]
tool = os.path.join(build, "vorrex-search")
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def make_tree(root):
    def put(relative, data):
        path = os.path.join(root, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)

    put(b"crlf.txt", b"one\r\ntwo needle\r\nthree\r\n")
    put(b"tabs.txt", b"\tfoo\tneedle  \t\n\t\t\n")
    put(b"long.txt", b"x" * 1000 + b" needle\n" + b"y" * 399 + b"needle\n")
    put(b"nul.bin", b"\0\0needle\0\0\nneedle")
    put(b"utf8.txt", "caf\u00e9 needle \u00e9t\u00e9\n".encode("utf-8"))
    put(b"latin1.txt", "caf\u00e9 needle".encode("latin-1"))
    put(b"\xe9t\xe9 latin-1 name.txt", b"needle")
    put(b"end.txt", b"abc\nthe end needle")
    put(b"equal.txt", b"needle")
    put(b"short.txt", b"need")
    put(b"twice.txt", b"needle needle\nno\nneedle\n")
    put(b".hidden", b"needle")
    put(b".hidden-folder/inside", b"needle")
    put(b"odd names/it's \"quoted\" $HOME.txt", b"needle")
    put(b"deep/a/b/c/file", b"needle\n")
    put(b"deep/a/file", b"needle\n")
    put(b"big/large.txt", b"needle" + b"." * 200)
    os.symlink(b"equal.txt", os.path.join(root, b"link-to-file"))
    os.symlink(b"deep/a", os.path.join(root, b"link-to-folder"))
    os.symlink(b"..", os.path.join(root, b"deep/up"))
    os.symlink(b"../m2", os.path.join(root, b"deep/m1"))
    os.makedirs(os.path.join(root, b"m2"))
    os.symlink(b"../deep", os.path.join(root, b"m2/back"))
    os.symlink(b"missing", os.path.join(root, b"broken"))
    os.mkfifo(os.path.join(root, b"pipe"))
    os.mkfifo(os.path.join(root, b"deep/pipe"))
    # Enough files and folders that several scanning threads interleave, with
    # links, unreadable entries and files with many matching lines among them.
    for f in range(400):
        folder = b"many/%d/%d" % (f % 7, f % 13)
        lines = b"".join(b"line %d needle %d\n" % (l, f) if (l + f) % 3 == 0 else b"plain %d\n" % l
                         for l in range(f % 40))
        put(folder + b"/file%d.txt" % f, lines)
        if f % 50 == 0:
            os.symlink(b"../../%d" % (f % 7), os.path.join(root, folder, b"link%d" % f))
            os.symlink(b"nothing%d" % f, os.path.join(root, folder, b"broken%d" % f))
    put(b"many/rows.txt", b"needle\n" * 20000)
    put(b"many/locked/inside.txt", b"needle")
    put(b"many/unreadable.txt", b"needle")
    os.chmod(os.path.join(root, b"many/unreadable.txt"), 0)
    os.chmod(os.path.join(root, b"many/locked"), 0)


def row_text(line):
    text = line[:400].rstrip(b" \t\r").lstrip(b" \t\r")
    return text.replace(b"\t", b" ")


def scan(path, data, query, out):
    """The byte-by-byte scan: each line's first match."""
    row, start, p, q = 1, 0, 0, len(query)
    while p + q <= len(data):
        if data[p:p + q] == query:
            end = data.find(b"\n", p)
            end = len(data) if end < 0 else end
            out.append(b"%s:%d:%d:%s" % (path, row, p - start + 1, row_text(data[start:end])))
            if end == len(data):
                return
            p = start = end + 1
            row += 1
        else:
            if data[p] == 10:
                row += 1
                start = p + 1
            p += 1


def plain_search(folder, query, limit, ancestors=(), out=None):
    out = [] if out is None else out
    info = os.stat(folder)
    key = (info.st_dev, info.st_ino)
    if key in ancestors:
        return out
    try:
        entries = list(os.scandir(folder))
    except OSError:
        return out
    subfolders = []
    for entry in entries:
        path = folder + b"/" + entry.name
        try:
            target = os.stat(path)
        except OSError:
            continue
        if stat.S_ISDIR(target.st_mode):
            subfolders.append(path)
        elif stat.S_ISREG(target.st_mode) and (limit == 0 or target.st_size <= limit):
            try:
                with open(path, "rb") as f:
                    data = f.read()
            except OSError:
                continue
            scan(path, data, query, out)
    for path in subfolders:
        plain_search(path, query, limit, ancestors + (key,), out)
    return out


def run(*arguments):
    return subprocess.run([tool, *arguments], stdout=subprocess.PIPE, stderr=subprocess.PIPE)


root = tempfile.mkdtemp(prefix="vorrex-compare-").encode()
try:
    make_tree(root)
    cases = [(b"needle", [], 10000000), (b"needle", [b"--max-file-size", b"100"], 100),
             (b"needle", [b"--max-file-size", b"0"], 0), (b"e", [], 10000000), (b"\xe9", [], 10000000)]
    # Without ignore files and with binary files, as a plain search reads.
    for query, options, limit in cases:
        expected = plain_search(root, query, limit)
        # The same rows in the same order whatever the number of threads.
        for folder, threads in ((root, []), (root + b"/", [b"-j", b"1"]), (root + b"//", [b"-j2"]),
                                (root, [b"-j", b"2"]), (root, [b"-j0"]), (root, [b"-j", b"7"])):
            result = run(b"--no-ignore", b"-a", *threads, *options, folder, query)
            got = result.stdout.split(b"\n")[:-1]
            check(got == expected, "rows differ for %r %r %r:\n%s\n---\n%s" % (
                query, options, threads, b"\n".join(got[:50]).decode(errors="replace"),
                b"\n".join(expected[:50]).decode(errors="replace")))
            check(result.returncode == 0, "exit status %d with rows" % result.returncode)

    statuses = [
        ([root, b"no such text anywhere"], 1),
        ([], 2),
        ([root], 2),
        ([root, b""], 2),
        ([os.path.join(root, b"equal.txt"), b"needle"], 2),
        ([os.path.join(root, b"missing"), b"needle"], 2),
        ([b"--max-file-size", b"x1", root, b"needle"], 2),
        ([b"--max-file-size", root, b"needle"], 2),
        ([root, b"needle", b"extra"], 2),
        ([b"-j", root, b"needle"], 2),
        ([b"-jx", root, b"needle"], 2),
        ([b"-j", b"-1", root, b"needle"], 2),
    ]
    for arguments, status in statuses:
        result = run(*arguments)
        check(result.returncode == status, "%r: exit %d, wanted %d" % (arguments, result.returncode, status))
        if status == 2:
            message = result.stderr.decode(errors="replace")
            check(message.count("\n") == 1 and message.endswith("\n"), "%r: message %r" % (arguments, message))
            check(result.stdout == b"", "%r printed rows" % (arguments,))
finally:
    for locked in (b"many/unreadable.txt", b"many/locked"):
        os.chmod(os.path.join(root, locked), 0o700)
    shutil.rmtree(root)

for failure in failures:
    print("FAIL:", failure)
sys.exit(1 if failures else 0)
