"""Keystroke to first row drawn, and frame pacing while rows stream, in the
real program under its own Xvfb.

    python3 bench/keystroke_latency.py [BUILD_DIR...] [--keys N] [--rounds N]
    python3 bench/keystroke_latency.py [BUILD_DIR...] --kept-share [--keys N] [--rounds N]

Each BUILD_DIR's vorrex runs with VORREX_TRACE_FRAMES set, which makes it
print a line per key press it handles and per frame it presents, stamped on
the monotonic clock. Keys are sent from here through XTEST and stamped on the
same clock just before they leave, so a latency counts everything from the
key to the frame on the screen: the X server, the frame loop's waits, the
search and the drawing.

Latency: on a warm tree whose first file matches, N single keystrokes, each
changing the query ("e" and BackSpace in turn), each sent at a random time
after the row of the one before is on the screen. For each, the time to the
first presented frame that shows a row of the new query; the first few are
left out as warm-up.

Pacing: a search of a tree of many matching rows, started by one keystroke;
the intervals between presented frames from the first row to the last.

Kept tree (--kept-share): on a copy of /usr/share (made as
bench/search_vs_rg.sh makes it), kept in memory by the program's default
memory_cache_mb, a few searches first warm the kept tree; then N keystrokes
per query, each changing it (a rare query, then a common one; a letter
typed, which narrows the search to the files that had matches, and
BackSpace, which searches the whole tree, in turn), each sent once the
search before has finished on the screen. For each, the time to the first
presented frame that shows the finished search of the new query, per query
and key.

With several BUILD_DIRs the programs take turns, round after round, and
their figures are pooled per program. A BUILD_DIR of the Windows build
(vorrex.exe) runs under wine through its wine-run.sh; its trace's clock is
QueryPerformanceCounter, which wine takes from Linux's raw monotonic clock,
so its keys are stamped on that one.
"""

import argparse
import ctypes
import ctypes.util
import os
import random
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import harness  # noqa: E402

WARM_UP_KEYS = 5
SECONDS_FOR_A_ROW = 5.0
SECONDS_FOR_A_WALK = 120.0
# The kept tree's queries: (name, the query at start, the key that makes it
# one letter longer); the query's last letter is erased and typed in turn.
KEPT_QUERIES = (("rare", "PyUnicode_FromStringAndSize", "e"), ("common", "return", "n"))


class KeySender:
    """Key presses through XTEST on one connection kept open, stamped on
    clock (a time.CLOCK_ constant)."""

    def __init__(self, display, clock):
        self.clock = clock
        self.x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
        self.xtst = ctypes.CDLL(ctypes.util.find_library("Xtst"))
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XStringToKeysym.restype = ctypes.c_ulong
        self.x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x11.XKeysymToKeycode.restype = ctypes.c_ubyte
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.connection = self.x11.XOpenDisplay(display.encode())
        if not self.connection:
            raise RuntimeError("cannot open display " + display)

    def press(self, name):
        """Sends a press and a release of the named key; returns the time the
        press left."""
        code = self.x11.XKeysymToKeycode(self.connection, self.x11.XStringToKeysym(name.encode()))
        self.xtst.XTestFakeKeyEvent(self.connection, code, 1, 0)
        sent = time.clock_gettime_ns(self.clock) // 1000
        self.x11.XFlush(self.connection)
        self.xtst.XTestFakeKeyEvent(self.connection, code, 0, 0)
        self.x11.XSync(self.connection, 0)
        return sent

    def close(self):
        self.x11.XCloseDisplay(self.connection)


class Trace:
    """The program's trace lines, read as they come from its output file."""

    def __init__(self, path):
        self.file = open(path, "rb")
        self.partial = b""

    def lines(self):
        """The complete trace lines written since the last call, split."""
        self.partial += self.file.read()
        *complete, self.partial = self.partial.split(b"\n")
        return [line.split()[1:] for line in complete if line.startswith(b"trace ")]

    def wait_for(self, found, what, timeout=SECONDS_FOR_A_ROW):
        """Feeds lines to found(fields) until it returns a value, which is
        returned."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            for fields in self.lines():
                value = found(fields)
                if value is not None:
                    return value
            time.sleep(0.0005)
        raise RuntimeError("no trace line of " + what)

    def frames_until_quiet(self, quiet_seconds=1.0):
        """Every frame line until none came for quiet_seconds: (time, rows)."""
        frames, last = [], time.monotonic()
        while time.monotonic() - last < quiet_seconds:
            fields = self.lines()
            for kind, *values in fields:
                if kind == b"frame":
                    frames.append((int(values[0]), int(values[1])))
            if fields:
                last = time.monotonic()
            time.sleep(0.001)
        return frames


def frame_after_key(state, shows):
    """A feeder for Trace.wait_for: the time of the first frame presented
    after the key's own line of which shows(fields) holds; state gets the
    key's handling time."""
    def found(fields):
        kind, stamp = fields[0], int(fields[1])
        if kind == b"key":
            state["handled"] = stamp
        elif kind == b"frame" and "handled" in state and shows(fields):
            return stamp
        return None
    return found


def shows_rows(fields):
    return int(fields[2]) > 0


def shows_finished(fields):
    """The frame shows the latest request's search finished."""
    return fields[3:4] == [b"1"]


def fill_folders(tree, folders, files, lines, line):
    """folders folders below tree of files files each, of lines lines made
    from the pattern line (given the line's and the file's number)."""
    for d in range(folders):
        os.makedirs(os.path.join(tree, "d%d" % d))
        for n in range(files):
            with open(os.path.join(tree, "d%d" % d, "f%d.txt" % n), "w") as f:
                f.write("".join(line % (k, n) + "\n" for k in range(lines)))


def make_latency_tree(folder):
    """The first file of the walk matches both queries typed, "ne" and "nee";
    behind it lie folders of files that match neither, so a search goes on
    for a while."""
    tree = os.path.join(folder, "latency")
    os.makedirs(tree)
    with open(os.path.join(tree, "first.txt"), "w") as f:
        f.write("the needle is here\n")
    fill_folders(tree, 40, 50, 200, "plain text %d of file %d")
    return tree


def make_share_copy(folder):
    """The copy of /usr/share that bench/search_vs_rg.sh searches."""
    tree = os.path.join(folder, "share")
    timing = os.path.join(os.path.dirname(os.path.abspath(__file__)), "timing.sh")
    subprocess.run(["bash", "-c", 'source "$0" && copy_tree /usr/share "$1"', timing, tree], check=True)
    return tree


def make_stream_tree(folder):
    """Many files of matching rows: a search that streams rows for a good
    part of a second."""
    tree = os.path.join(folder, "stream")
    fill_folders(tree, 40, 500, 20, "streamed row %d of file %d")
    return tree


class Program:
    """One run of a build's program in a folder of its own, on the folder
    tree with the query, its window focused and the pointer away from it."""

    def __init__(self, x, folder, build, tree, query):
        self.x = x
        self.windows = not os.path.exists(os.path.join(build, "vorrex"))
        app = tempfile.mkdtemp(prefix="app-", dir=folder)
        program = "vorrex.exe" if self.windows else "vorrex"
        for name in (program, "source_code_pro.otf"):
            shutil.copy(os.path.join(build, name), app)
        # The texts the fields start with: the first lines of their lists.
        for name, text in (("saved_paths.txt", ("Z:" if self.windows else "") + tree),
                           ("saved_queries.txt", query)):
            with open(os.path.join(app, name), "w") as f:
                f.write(text + "\n")
        command = [os.path.join(app, program)]
        if self.windows:
            command.insert(0, os.path.join(build, "wine-run.sh"))
        self.output = open(os.path.join(app, "output.txt"), "wb")
        self.process = subprocess.Popen(command, cwd=app, env=dict(os.environ, **x.env),
                                        stdin=subprocess.DEVNULL, stdout=self.output,
                                        stderr=subprocess.STDOUT)
        self.clock = time.CLOCK_MONOTONIC_RAW if self.windows else time.CLOCK_MONOTONIC
        window = harness.wait_until(self._window, "the program's window", timeout=60)
        x.run("xdotool", "windowfocus", "--sync", window)
        # No movement of the pointer asks for frames.
        x.run("xdotool", "mousemove", str(harness.SCREEN_W - 1), str(harness.SCREEN_H - 1))
        self.trace = Trace(os.path.join(app, "output.txt"))

    def _window(self):
        if self.process.poll() is not None:
            raise RuntimeError("the program ended with status %d" % self.process.returncode)
        # By its title: under wine the window's process is not the one started.
        title = "^" + re.escape(harness.WINDOW_TITLE) + "$"
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", title],
                               env=dict(os.environ, **self.x.env), capture_output=True).stdout.split()
        return found[0].decode() if found else None

    def stop(self):
        harness.stop_process(self.process)
        self.output.close()


def measure_latency(x, folder, build, tree, keys):
    """Per key after the warm-up: (send to presented, send to handled), µs."""
    program = Program(x, folder, build, tree, "ne")
    trace, sender = program.trace, KeySender(x.display, program.clock)
    try:
        trace.frames_until_quiet()
        sender.press("End")  # the whole query is selected at start
        trace.frames_until_quiet(0.3)
        results = []
        for i in range(WARM_UP_KEYS + keys):
            time.sleep(random.uniform(0.08, 0.16))  # any phase of the frame schedule
            state = {}
            sent = sender.press("e" if i % 2 == 0 else "BackSpace")
            presented = trace.wait_for(frame_after_key(state, shows_rows), "a row after key %d" % i)
            if i >= WARM_UP_KEYS:
                results.append((presented - sent, state["handled"] - sent))
        return results
    finally:
        sender.close()
        program.stop()


def measure_kept(x, folder, build, tree, query, key, keys):
    """Per key after the warm-up searches: (key name, send to the finished
    search presented, send to handled), µs. The program starts on query,
    erases its last letter and types key in turn."""
    program = Program(x, folder, build, tree, query)
    trace, sender = program.trace, KeySender(x.display, program.clock)
    try:
        # The first search walks the disk and keeps the tree.
        trace.wait_for(frame_after_key({"handled": 0}, shows_finished), "the first search's end",
                       SECONDS_FOR_A_WALK)
        sender.press("End")  # the whole query is selected at start
        trace.frames_until_quiet(0.3)
        results = []
        for i in range(WARM_UP_KEYS + keys):
            time.sleep(random.uniform(0.08, 0.16))  # any phase of the frame schedule
            state, name = {}, "BackSpace" if i % 2 == 0 else key
            sent = sender.press(name)
            presented = trace.wait_for(frame_after_key(state, shows_finished), "a finished search after key %d" % i,
                                       SECONDS_FOR_A_WALK)
            if i >= WARM_UP_KEYS:
                results.append((name, presented - sent, state["handled"] - sent))
        return results
    finally:
        sender.close()
        program.stop()


def measure_pacing(x, folder, build, tree):
    """The intervals between presented frames while rows streamed in (µs),
    and the rows of the search."""
    program = Program(x, folder, build, tree, "streamed rowz")
    trace, sender = program.trace, KeySender(x.display, program.clock)
    try:
        trace.frames_until_quiet()
        sender.press("End")
        trace.frames_until_quiet(0.3)
        sender.press("BackSpace")  # "streamed row" matches every line
        frames = trace.frames_until_quiet()
    finally:
        sender.close()
        program.stop()
    shown = [(t, rows) for t, rows in frames if rows > 0]
    if not shown:
        return [], 0
    total = shown[-1][1]
    last = next(i for i, (_, rows) in enumerate(shown) if rows == total)
    times = [t for t, _ in shown[:last + 1]]
    return [b - a for a, b in zip(times, times[1:])], total


def spread(values_us):
    ms = sorted(v / 1000 for v in values_us)
    if not ms:
        return "no values"
    def at(q):
        return ms[min(len(ms) - 1, int(q * len(ms)))]
    return "median %.1f ms (p10 %.1f, p90 %.1f, min %.1f, max %.1f; n=%d)" % (
        statistics.median(ms), at(0.1), at(0.9), ms[0], ms[-1], len(ms))


def load_average():
    return "load average %.2f %.2f %.2f" % os.getloadavg()


def run_kept(x, work, builds, options):
    tree = make_share_copy(work)
    print("copy of /usr/share: %s" % load_average(), flush=True)
    groups = {}  # (build, query name, key name): latencies
    handled = {b: [] for b in builds}
    for round_number in range(options.rounds):
        for build in builds:
            for name, query, key in KEPT_QUERIES:
                run = tempfile.mkdtemp(prefix="run-", dir=work)
                for key_name, presented, taken in measure_kept(x, run, build, tree, query, key, options.keys):
                    groups.setdefault((build, name, key_name), []).append(presented)
                    handled[build].append(taken)
            print("round %d %s done, %s" % (round_number + 1, build, load_average()), flush=True)
    for build in builds:
        print("\n%s: key to finished search drawn, kept /usr/share copy" % build)
        for name, query, key in KEPT_QUERIES:
            for key_name, what in (("BackSpace", "whole tree"), (key, "narrowed")):
                print("  %-6s %-9s (%s): %s" % (name, key_name, what, spread(groups[(build, name, key_name)])))
            both = groups[(build, name, "BackSpace")] + groups[(build, name, key)]
            print("  %-6s both keys:              %s" % (name, spread(both)))
        print("  key to key handled:             %s" % spread(handled[build]))


def run_latency_and_pacing(x, work, builds, options):
    latency_tree, stream_tree = make_latency_tree(work), make_stream_tree(work)
    latency = {b: [] for b in builds}
    handled = {b: [] for b in builds}
    intervals = {b: [] for b in builds}
    rows = {b: 0 for b in builds}
    for round_number in range(options.rounds):
        for build in builds:
            run = tempfile.mkdtemp(prefix="run-", dir=work)
            for presented, taken in measure_latency(x, run, build, latency_tree, options.keys):
                latency[build].append(presented)
                handled[build].append(taken)
            gaps, rows[build] = measure_pacing(x, run, build, stream_tree)
            intervals[build] += gaps
            print("round %d %s: first row %s" % (round_number + 1, build,
                                                 spread(latency[build][-options.keys:])), flush=True)
    for build in builds:
        gaps = intervals[build]
        print("\n%s" % build)
        print("  key to first row drawn:  %s" % spread(latency[build]))
        print("  key to key handled:      %s" % spread(handled[build]))
        print("  frame intervals while %d rows streamed: %s" % (rows[build], spread(gaps)))
        if gaps:
            print("  intervals over 25 ms: %d of %d" % (sum(g > 25000 for g in gaps), len(gaps)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("builds", nargs="*", default=["build"])
    parser.add_argument("--keys", type=int, default=40, help="keystrokes per round and program")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--kept-share", action="store_true",
                        help="key to finished search on a kept copy of /usr/share")
    options = parser.parse_args()
    builds = [os.path.abspath(b) for b in options.builds]
    os.environ["VORREX_TRACE_FRAMES"] = "1"  # the programs inherit it

    work = tempfile.mkdtemp(prefix="vorrex-latency-")
    x = harness.XServer()
    try:
        if options.kept_share:
            run_kept(x, work, builds, options)
        else:
            run_latency_and_pacing(x, work, builds, options)
    finally:
        for build in builds:
            prefix = os.path.join(build, "wine-prefix")  # wine-run.sh left its server running
            if os.path.exists(prefix):
                subprocess.run(["wineserver", "-k"], env=dict(os.environ, WINEPREFIX=prefix))
        x.stop()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
