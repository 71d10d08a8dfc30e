"""The files vorrex-search searches in generated git trees against the files
`git ls-files --others --cached --exclude-standard` lists: nested .gitignore
files with negations, anchored, folder-only and ** patterns, ignored folders
holding negated files, .git/info/exclude, a global ignore file (from
core.excludesFile or from XDG_CONFIG_HOME), nested repositories, searches
started below a tree's top. Every file holds the query, so every file
searched prints one row.

Arguments: the build folder and the source folder."""
import os
import random
import shutil
import subprocess
import sys
import tempfile

build = sys.argv[1]
tool = os.path.join(build, "vorrex-search")
failures = []

NAMES = ["a", "b", "ab", "build", "keep", "doc", "x.o", "y.txt", "z.log", "Foo", ".hidden", "a b", "c#"]
FOLDERS = ["a", "b", "build", "doc", "src", "deep", "out"]


def pattern(rng):
    """One line of an ignore file, built from the tree's own names."""
    name = rng.choice(NAMES + FOLDERS)
    folder = rng.choice(FOLDERS)
    forms = [
        name, "*.o", "*.log", "*.txt", name + "/", "/" + name, folder + "/" + name, folder + "/*",
        "**/" + name, folder + "/**", folder + "/**/" + name, "[ab]*", "?", "*" + name[-1:],
        "!" + name, "!*.txt", "!" + folder + "/" + name, "!" + folder + "/", "!**/keep",
        name + "   ", "\\#*", "# a comment", "", "a\\ b", "**/" + folder + "/*.o", "/*/" + name,
    ]
    return rng.choice(forms)


def ignore_text(rng):
    """A comment holding the query (an ignore file that is searched prints
    a row too), then the patterns."""
    return "# needle\n" + "".join(pattern(rng) + rng.choice(["\n", "\n", "\r\n"]) for _ in range(rng.randint(1, 6)))


def make_tree(rng, root, depth=0):
    """Files and folders below root; some folders get a .gitignore."""
    os.makedirs(root, exist_ok=True)
    if depth > 0 and rng.random() < 0.5:
        with open(os.path.join(root, ".gitignore"), "w", newline="") as f:
            f.write(ignore_text(rng))
    files = rng.sample(NAMES, rng.randint(1, 5))
    for name in files:
        with open(os.path.join(root, name), "w") as f:
            f.write("needle\n")
    if depth < 3:
        for folder in rng.sample([f for f in FOLDERS if f not in files], rng.randint(0, 3)):
            make_tree(rng, os.path.join(root, folder), depth + 1)


def git(env, folder, *arguments):
    result = subprocess.run(["git", "-C", folder, *arguments], env=env, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, check=True)
    return result.stdout.decode()


def git_listed(env, folder):
    """What git lists below folder, paths relative to it; a nested
    repository's files come from its own listing."""
    listed = set()
    for path in git(env, folder, "ls-files", "--others", "--cached", "--exclude-standard", "-z").split("\0"):
        if not path:
            continue
        if path.endswith("/"):  # a nested repository
            listed |= {path + inner for inner in git_listed(env, os.path.join(folder, path))}
        else:
            listed.add(path)
    return listed


def searched(env, folder):
    result = subprocess.run([tool, folder, "needle"], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    prefix = folder + "/"
    paths = set()
    for line in result.stdout.decode().splitlines():
        path = line.rsplit(":", 3)[0]
        paths.add(path[len(prefix):] if path.startswith(prefix) else "?" + path)
    return paths


def check_round(seed, scratch):
    rng = random.Random(seed)
    home = os.path.join(scratch, "home")
    root = os.path.join(scratch, "tree")
    os.makedirs(home)
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home, "GIT_CONFIG_NOSYSTEM": "1",
           "LC_ALL": "C"}
    # The user's global ignore file, found each of git's ways.
    where = rng.choice(["none", "xdg", "home config", "excludes file"])
    if where == "xdg":
        env["XDG_CONFIG_HOME"] = os.path.join(scratch, "config")
        os.makedirs(os.path.join(scratch, "config", "git"))
        with open(os.path.join(scratch, "config", "git", "ignore"), "w") as f:
            f.write(ignore_text(rng))
    elif where == "home config":
        os.makedirs(os.path.join(home, ".config", "git"))
        with open(os.path.join(home, ".config", "git", "ignore"), "w") as f:
            f.write(ignore_text(rng))
    elif where == "excludes file":
        with open(os.path.join(home, ".gitconfig"), "w") as f:
            f.write('[user]\n\tname = x\n[core]\n\texcludesFile = "~/my ignores" ; the global one\n')
        with open(os.path.join(home, "my ignores"), "w") as f:
            f.write(ignore_text(rng))

    make_tree(rng, root)
    git(env, root, "init", "-q")
    with open(os.path.join(root, ".git", "info", "exclude"), "a") as f:
        f.write(ignore_text(rng))
    if rng.random() < 0.5:
        with open(os.path.join(root, ".gitignore"), "w") as f:
            f.write(ignore_text(rng))
    # Tracked files: git adds only files it does not ignore.
    if rng.random() < 0.5:
        git(env, root, "add", "-A")
    # A nested repository starts rules of its own.
    if rng.random() < 0.3:
        nested = os.path.join(root, "nested")
        make_tree(rng, nested, 1)
        git(env, nested, "init", "-q")

    folders = [root]
    expected = git_listed(env, root)
    for path in expected:
        parent = os.path.dirname(path)
        if parent:
            folders.append(os.path.join(root, parent))
    for folder in (root, rng.choice(folders)):
        want = git_listed(env, folder)
        got = searched(env, folder)
        if want != got:
            texts = {}
            for base, _, files in os.walk(root):
                for name in files:
                    if name in (".gitignore", "exclude", "ignore", "my ignores"):
                        path = os.path.join(base, name)
                        texts[os.path.relpath(path, scratch)] = open(path).read()
            failures.append("seed %d, search of %s, global file %s:\n  git only: %s\n  searched only: %s\n  %r" % (
                seed, os.path.relpath(folder, root), where, sorted(want - got), sorted(got - want), texts))


for seed in range(80):
    scratch = tempfile.mkdtemp(prefix="vorrex-ignore-")
    try:
        check_round(seed, scratch)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    if len(failures) > 3:
        break

for failure in failures:
    print("FAIL:", failure)
sys.exit(1 if failures else 0)
