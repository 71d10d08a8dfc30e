"""vorrex-search with -i, -S, -w and -e against ripgrep with the same options
on a corpus of several scripts, Latin-1 bytes and CRLF lines: both must find
the same lines at the same columns (the first match of each line).

Arguments: the build folder and the source folder."""
import os
import subprocess
import sys
import tempfile

build = sys.argv[1]
tool = os.path.join(build, "vorrex-search")
RG = ["rg", "--no-config", "-a", "--no-ignore", "--hidden", "-L", "-n", "--column"]

CORPUS = {
    "latin.txt": "Ärger über Grüße, ÄRGER ÜBER GRÜSSE und grüße.\n"
                 "Straße STRASSE straẞe\n"
                 "print(int) PRINT Int interior _int int_ int9 (int)\n"
                 "cAfé CAFÉ café\u0301 cafe café.\n"
                 "Kelvin: 300K and 300 k and KELVIN\n"
                 "long ſ: ſtraße ſſ SS ss\n",
    "greek.txt": "ΣΟΦΙΑ σοφια σοφιας ΣΟΦΙΑΣ Σοφίας\n"
                 "ὈΔΥΣΣΕΎΣ ὀδυσσεύς\n"
                 "θεός ϑεός ΘΕΌΣ ϴ\n",
    "cyrillic.txt": "Привет мир\r\nПРИВЕТ МИР\r\nпривет, мир!\r\nприветствие\r\n",
    "cjk.txt": "東京 とうきょう トウキョウ\n数字 123 ４５６\nhello世界hello\n",
    "mixed.txt": "date 2024-01-31 and 1999-12-31\n"
                 "PyObject_SetAttr PyList_SetItem PyDict_SetItemString\n"
                 "pyobject_setattr PYOBJECT_SETATTR\n"
                 "a1b2 x_y foo-bar foo.bar\n"
                 "\tindented int here\r\n"
                 "   int spaced\r\n"
                 "hello world (int)\n"
                 "trailing int",
    "rune.txt": "Å Å å ω Ω Ω ꙋ ᲈ Ꙋ\n",
}

LATIN1 = ("caf\u00e9 CAF\u00c9 int \u00e9int int\u00e9 Gr\u00fc\u00dfe\n"
          "\u00c4rger int\r\nplain int line caf;\n").encode("latin-1")

QUERIES = [
    # (options, query or pattern)
    ([], "int"),
    (["-i"], "ärger"),
    (["-i"], "GRÜSSE"),
    (["-i"], "grüße"),
    (["-i"], "ΣΟΦΙΑ"),
    (["-i"], "σοφιας"),
    (["-i"], "ΔΥΣΣΕΎΣ"),
    (["-i"], "θεός"),
    (["-i"], "ϴ"),
    (["-i"], "k and"),
    (["-i"], "kelvin"),
    (["-i"], "300k"),
    (["-i"], "ſtraße"),
    (["-i"], "ss"),
    (["-i"], "s"),
    (["-i"], "straße"),
    (["-i"], "привет"),
    (["-i"], "МИР"),
    (["-i"], "café"),
    (["-i"], "å"),
    (["-i"], "Ω"),
    (["-i"], "ꙋ"),
    (["-i"], "pyobject_setattr"),
    (["-i"], "東京"),
    (["-S"], "int"),
    (["-S"], "Int"),
    (["-S"], "ärger"),
    (["-S"], "Ärger"),
    (["-w"], "int"),
    (["-w"], "Int"),
    (["-w"], "hello"),
    (["-w"], "東京"),
    (["-w"], "foo"),
    (["-w"], "(int)"),
    (["-w"], "caf"),
    (["-w"], "café"),
    (["-w"], "123"),
    (["-w"], "ss"),
    (["-i", "-w"], "INT"),
    (["-i", "-w"], "ss"),
    (["-i", "-w"], "σοφια"),
    (["-i", "-w"], "k"),
    (["-S", "-w"], "int"),
    (["-e"], r"Py[A-Z][a-z]+_Set\w+"),
    (["-e"], r"\d{4}-\d{2}-\d{2}"),
    (["-e"], r"^\s*int"),
    (["-e"], r"int$"),
    (["-e"], r"in?t\b"),
    (["-e"], r"(Py|py)[a-z]+"),
    (["-e"], r"[A-Z]{4,}"),
    (["-e"], r"\p{Greek}+"),
    (["-e"], r"\p{Lu}\p{Ll}+"),
    (["-e"], r"[^\x00-\x7f]+"),
    (["-e"], r"мир|world"),
    (["-e"], r"hello\S+"),
    (["-e"], r"d\s+i"),
    (["-e"], r"i.t"),
    (["-i", "-e"], r"py[a-z]+_set"),
    (["-i", "-e"], r"σοφια[σς]?"),
    (["-i", "-e"], r"straße"),
    (["-S", "-e"], r"\Wint"),
    (["-S", "-e"], r"\W\D?int"),
    (["-S", "-e"], r"\D\S?INT"),
    (["-S", "-e"], r"Int"),
    (["-w", "-e"], r"in[a-z]"),
    (["-w", "-e"], r"\d+"),
    (["-w", "-e"], r"foo.bar"),
    (["-i", "-w", "-e"], r"p[a-z]+"),
    (["-i", "-w", "-e"], r"σοφια."),
]


def write_corpus(root):
    for name, text in CORPUS.items():
        with open(os.path.join(root, name), "wb") as f:
            f.write(text.encode("utf-8"))
    with open(os.path.join(root, "latin1.txt"), "wb") as f:
        f.write(LATIN1)


def places(output, root):
    """(path, row, column) of every printed row."""
    found = set()
    for line in output.split(b"\n"):
        if not line:
            continue
        path, row, column, _ = line.split(b":", 3)
        found.add((os.path.relpath(path, root.encode()), int(row), int(column)))
    return found


def main():
    failures = []
    with tempfile.TemporaryDirectory() as root:
        write_corpus(root)
        for options, query in QUERIES:
            if options and options[-1] == "-e":
                ours = [tool, "--no-ignore", "-a"] + options + [query, root]
                theirs = RG + options + [query, root]
            else:
                ours = [tool, "--no-ignore", "-a"] + options + [root, query]
                theirs = RG + options + ["-F", "--", query, root]
            mine = subprocess.run(ours, capture_output=True)
            reference = subprocess.run(theirs, capture_output=True)
            if mine.returncode not in (0, 1):
                failures.append("%s %r: status %d %s" % (options, query, mine.returncode, mine.stderr))
                continue
            got, want = places(mine.stdout, root), places(reference.stdout, root)
            if got != want:
                failures.append("%s %r:\n  only ours: %s\n  only rg:   %s" %
                                (options, query, sorted(got - want), sorted(want - got)))
            elif not got:
                failures.append("%s %r finds nothing: the case tests nothing" % (options, query))
    for failure in failures:
        print(failure)
    sys.exit(1 if failures else 0)


main()
