"""Shared machinery of the end-to-end tests: the real vorrex under its own
X server, driven with real input events and read back through screenshots
and the files it writes.

Every test script runs as `python3 SCRIPT BUILD_DIR SOURCE_DIR`. One script
starts one Xvfb (on a display the server picks itself, so scripts can run in
parallel) with no window manager; every test gets a fresh folder holding a
copy of the program, the font, its own settings and saved lists, a tree to
search and recorder programs for the commands the program starts. A failed
test leaves its screenshot, the program's output and its files in
BUILD_DIR/e2e-failures/TEST/.
"""

import ctypes
import ctypes.util
import json
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

BUILD_DIR = SOURCE_DIR = ""  # set by main()

SCREEN_W, SCREEN_H = 1280, 1024
WINDOW_TITLE = "Vorrex  |  0.9.5"

# Longest wait for anything the program should do in answer to one action.
WAIT_SECONDS = 10.0
# No single test may run longer than this.
TEST_SECONDS = 90

_libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
_PR_SET_PDEATHSIG = 1


def _die_with_parent():
    # Runs in the child between fork and exec: whatever happens to the
    # harness, nothing it started outlives it.
    _libc.prctl(_PR_SET_PDEATHSIG, signal.SIGKILL)


def wait_until(check, what, timeout=WAIT_SECONDS, interval=0.05):
    """Polls check() until it returns a true value, which is returned; fails
    the test naming `what` (a text, or a function giving one at the deadline)
    when the deadline passes."""
    deadline = time.monotonic() + timeout
    while True:
        value = check()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("timed out after %.0f s waiting for %s"
                                 % (timeout, what() if callable(what) else what))
        time.sleep(interval)


def stop_process(process):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=3)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


class XServer:
    """An Xvfb of its own, without window manager."""

    def __init__(self):
        read_end, write_end = os.pipe()
        self.log = tempfile.TemporaryFile()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
             "%dx%dx24" % (SCREEN_W, SCREEN_H), "-nolisten", "tcp", "-noreset"],
            pass_fds=[write_end], stdout=self.log, stderr=self.log,
            preexec_fn=_die_with_parent)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + WAIT_SECONDS
        while not number.endswith(b"\n"):
            ready, _, _ = select.select([read_end], [], [], 0.1)
            chunk = os.read(read_end, 16) if ready else b""
            number += chunk
            if (ready and not chunk) or time.monotonic() > deadline:
                os.close(read_end)
                output = self._output()
                self.stop()
                raise RuntimeError("Xvfb did not start: " + output)
        os.close(read_end)
        self.display = ":" + number.decode().strip()
        self.env = {"DISPLAY": self.display}

    def _output(self):
        self.log.seek(0)
        return self.log.read().decode(errors="replace")

    def stop(self):
        stop_process(self.process)
        self.log.close()

    def run(self, *args, timeout=WAIT_SECONDS):
        """Runs an X client (xdotool, import, ...) on this display; returns its
        standard output."""
        env = dict(os.environ, **self.env)
        done = subprocess.run(list(args), env=env, capture_output=True, timeout=timeout)
        if done.returncode != 0:
            raise AssertionError("%s failed (%d): %s" % (
                " ".join(args), done.returncode, done.stderr.decode(errors="replace")))
        return done.stdout

    def screenshot(self, window="root"):
        return Image.parse_ppm(self.run("import", "-window", str(window), "-depth", "8", "ppm:-"))

    def close_window(self, window):
        """Asks the window to close as a window manager's close button does:
        a WM_DELETE_WINDOW client message."""
        send_delete_window(self.display, window)


class Image:
    """RGB pixels of a screenshot."""

    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    @staticmethod
    def parse_ppm(data):
        # P6: magic, width, height, maximum, each after whitespace, then one
        # whitespace byte and the pixels. import writes no comments.
        fields, pos = [], 0
        while len(fields) < 4:
            while data[pos:pos + 1].isspace():
                pos += 1
            start = pos
            while not data[pos:pos + 1].isspace():
                pos += 1
            fields.append(data[start:pos])
        if fields[0] != b"P6" or fields[3] != b"255":
            raise AssertionError("unexpected screenshot format %r" % fields)
        width, height = int(fields[1]), int(fields[2])
        return Image(width, height, data[pos + 1:pos + 1 + 3 * width * height])

    def pixel(self, x, y):
        at = 3 * (y * self.width + x)
        return tuple(self.rgb[at:at + 3])

    def row(self, y, x0=0, x1=None):
        x1 = self.width if x1 is None else x1
        at = 3 * (y * self.width)
        return [tuple(self.rgb[at + 3 * x:at + 3 * x + 3]) for x in range(x0, x1)]

    def region(self, x0, y0, x1, y1):
        """Every pixel of the rectangle [x0, x1) x [y0, y1)."""
        return [p for y in range(y0, y1) for p in self.row(y, x0, x1)]

    def save(self, path):
        with open(path, "wb") as out:
            out.write(b"P6\n%d %d\n255\n" % (self.width, self.height) + self.rgb)


BACKGROUND = (26, 26, 26)     # the window's fill
FOCUSED_ROW = (50, 50, 50)    # background of the field with the keyboard focus
SEPARATOR = (80, 80, 80)      # the line under each field row


FIELD_ROWS = 3  # path, query, files


def field_top(index, line_height=15):
    """The y of field row index (0 path, 1 query, 2 files): each row is
    line_height + 8 high plus its separator."""
    return index * (line_height + 9)


def rows_top(line_height=15):
    """The y where the result rows begin: below the field rows."""
    return field_top(FIELD_ROWS, line_height)


STATUS_TEXT = (192, 192, 192)  # the status line's words


def status_top(height, line_height=15):
    """The y of the status line's row at the bottom of a window that high:
    line_height + 4 pixels, with a separator just above it."""
    return height - (line_height + 4)


def rows_bottom(height, line_height=15):
    """The y just below the result area: the status line's separator."""
    return status_top(height, line_height) - 1


# Anti-aliased glyphs blend the text colour with the background, so text is
# recognised by its hue rather than its exact value.
def is_yellow(p):
    return p[0] > 120 and abs(p[0] - p[1]) < 16 and p[0] - p[2] > 90


def is_cyan(p):
    return p[1] > 120 and abs(p[1] - p[2]) < 16 and p[1] - p[0] > 90


def is_green(p):
    return p[1] > 120 and p[1] - p[0] > 90 and p[1] - p[2] > 90


def is_grey_text(p):
    return 60 < p[0] < 140 and p[0] == p[1] == p[2]


def searching(image):
    """The yellow frame around the result area is shown while a search runs."""
    y = rows_bottom(image.height) - 1
    return all(image.pixel(x, y) == (255, 255, 0) for x in (0, image.width // 2))


def result_rows(image, count, line_height=15):
    """What each of the first count result rows shows, told by the colour of
    its first glyphs: "header" (yellow file name), "completion" (cyan folder
    name at the left edge), "other completion" (grey), "match" (cyan row
    label further right), "empty" or "unknown"."""
    kinds = []
    for i in range(count):
        top = rows_top(line_height) + i * line_height
        def band(x0, x1):
            return image.region(x0, top + 2, x1, top + line_height - 2)
        start = band(2, 28)
        if any(is_yellow(p) for p in start):
            kinds.append("header")
        elif any(is_cyan(p) for p in start):
            kinds.append("completion")
        elif any(is_grey_text(p) for p in start):
            kinds.append("other completion")
        elif all(p == BACKGROUND for p in start) and any(is_cyan(p) for p in band(30, 50)):
            kinds.append("match")
        elif all(p == BACKGROUND for p in band(2, image.width - 12)):
            kinds.append("empty")
        else:
            kinds.append("unknown")
    return kinds


# Xlib through ctypes, for the two things xdotool of this Debian cannot do:
# closing a window as a window manager would (there is none) and keeping
# characters that the keyboard lacks on keys of their own.
class _XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("client", _XClientMessageEvent), ("pad", ctypes.c_long * 24)]


def _xlib():
    x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                               ctypes.c_long, ctypes.POINTER(_XEvent)]
    x11.XDisplayKeycodes.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                     ctypes.POINTER(ctypes.c_int)]
    x11.XGetKeyboardMapping.restype = ctypes.POINTER(ctypes.c_ulong)
    x11.XGetKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int,
                                        ctypes.POINTER(ctypes.c_int)]
    x11.XChangeKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                           ctypes.POINTER(ctypes.c_ulong), ctypes.c_int]
    x11.XFree.argtypes = [ctypes.c_void_p]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    return x11


class _Connection:
    """An Xlib connection to the display for the length of a with block."""

    def __init__(self, display):
        self.x11 = _xlib()
        self.display = display

    def __enter__(self):
        self.connection = self.x11.XOpenDisplay(self.display.encode())
        if not self.connection:
            raise AssertionError("cannot open display " + self.display)
        return self.x11, self.connection

    def __exit__(self, *exception):
        self.x11.XSync(self.connection, 0)
        self.x11.XCloseDisplay(self.connection)


def _keysym(character):
    code = ord(character)
    return code if code < 0x100 else 0x1000000 + code


def map_characters(display, characters):
    """Puts each character that no key types yet on a key of its own, for
    good. xdotool would bind such a character to a spare key only while it
    types it, and the program, reading its key map later, may see another."""
    with _Connection(display) as (x11, connection):
        low, high = ctypes.c_int(), ctypes.c_int()
        x11.XDisplayKeycodes(connection, ctypes.byref(low), ctypes.byref(high))
        per_key = ctypes.c_int()
        count = high.value - low.value + 1
        table = x11.XGetKeyboardMapping(connection, low.value, count, ctypes.byref(per_key))
        keys = [[table[k * per_key.value + i] for i in range(per_key.value)] for k in range(count)]
        x11.XFree(table)
        mapped = {symbol for key in keys for symbol in key}
        free = [low.value + k for k in range(1, count) if not any(keys[k])]
        for character in sorted(set(characters)):
            symbol = _keysym(character)
            if symbol in mapped:
                continue
            if not free:
                raise AssertionError("no spare key left for %r" % character)
            symbols = (ctypes.c_ulong * 2)(symbol, symbol)  # with and without Shift
            x11.XChangeKeyboardMapping(connection, free.pop(0), 2, symbols, 1)
            mapped.add(symbol)


def send_delete_window(display, window):
    with _Connection(display) as (x11, connection):
        event = _XEvent()
        event.client.type = 33  # ClientMessage
        event.client.window = window
        event.client.message_type = x11.XInternAtom(connection, b"WM_PROTOCOLS", 0)
        event.client.format = 32
        event.client.data[0] = x11.XInternAtom(connection, b"WM_DELETE_WINDOW", 0)
        event.client.data[1] = 0  # CurrentTime
        x11.XSendEvent(connection, window, 0, 0, ctypes.byref(event))


SANITIZER_REPORTS = (b"ERROR: AddressSanitizer", b"ERROR: LeakSanitizer", b"runtime error:",
                     b"WARNING: ThreadSanitizer")

RECORDER = """#!{python}
# Appends its own name and arguments, as JSON, to one line of the log.
import json, os, sys
with open({log!r}, "a", encoding="utf-8", errors="surrogateescape") as log:
    log.write(json.dumps({{"program": os.path.basename(sys.argv[0]),
                          "args": sys.argv[1:]}}) + "\\n")
"""


class Vorrex:
    """One run of the program in its own folder."""

    def __init__(self, x, folder, app, args):
        self.x = x
        self.folder = folder  # the test's folder: recorders and their log
        self.app = app        # the program's own folder
        self.output = open(os.path.join(app, "output.txt"), "wb")
        env = dict(os.environ, **x.env)
        env.pop("WAYLAND_DISPLAY", None)
        env["LANG"] = "C.UTF-8"  # typed text goes through the input method of a UTF-8 locale
        suppressions = os.path.join(os.path.dirname(os.path.abspath(__file__)), "leak_suppressions.txt")
        env["LSAN_OPTIONS"] = ":".join(filter(None, [env.get("LSAN_OPTIONS"),
                                                     "suppressions=" + suppressions]))
        env["PATH"] = os.path.join(folder, "bin") + os.pathsep + env.get("PATH", "")
        self.process = subprocess.Popen(
            [os.path.join(app, "vorrex")] + list(args),
            cwd=folder, env=env, stdin=subprocess.DEVNULL,
            stdout=self.output, stderr=subprocess.STDOUT, preexec_fn=_die_with_parent)
        self.window = None

    def wait_for_window(self):
        def search():
            if self.process.poll() is not None:
                raise AssertionError("vorrex ended with status %d before its window appeared"
                                     % self.process.returncode)
            found = subprocess.run(
                ["xdotool", "search", "--onlyvisible", "--pid", str(self.process.pid)],
                env=dict(os.environ, **self.x.env), capture_output=True, timeout=WAIT_SECONDS)
            ids = found.stdout.split()
            return int(ids[0]) if len(ids) == 1 else None
        self.window = wait_until(search, "the program's window")

    # What the user sees.

    def geometry(self):
        """(x, y, width, height) of the window on the screen."""
        info = self.x.run("xwininfo", "-id", str(self.window)).decode()
        values = {}
        for line in info.splitlines():
            key, _, value = line.strip().partition(":")
            values[key] = value.strip()
        return (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]),
                int(values["Width"]), int(values["Height"]))

    def title(self):
        return self.x.run("xdotool", "getwindowname", str(self.window)).decode().rstrip("\n")

    def screenshot(self):
        return self.x.screenshot(self.window)

    def wait_for_screen(self, check, what, seen=None, timeout=WAIT_SECONDS):
        """Takes screenshots until check(image) is true; returns that image.
        seen(image), when given, tells what the last screenshot showed if
        the deadline passes."""
        last = []

        def look():
            last[:] = [self.screenshot()]
            return last[0] if check(last[0]) else None

        def describe():
            return what + ("; seen: %s" % seen(last[0]) if seen and last else "")
        return wait_until(look, describe, timeout, interval=0.1)

    def wait_for_rows(self, expected, line_height=15):
        """Waits until the first result rows are of the kinds listed (see
        result_rows) and the search has ended; returns the screenshot."""
        def rows(image):
            return result_rows(image, len(expected), line_height)
        return self.wait_for_screen(
            lambda image: rows(image) == expected and not searching(image),
            "result rows %s after the search" % expected,
            seen=lambda image: "%s%s" % (rows(image), ", searching" if searching(image) else ""))

    def read(self, name):
        """Bytes of a file next to the program, or None when it is missing."""
        try:
            with open(os.path.join(self.app, name), "rb") as f:
                return f.read()
        except FileNotFoundError:
            return None

    def wait_for_file(self, name, contents):
        return wait_until(lambda: self.read(name) == contents,
                          lambda: "%s to hold %r (it holds %r)" % (name, contents, self.read(name)))

    def recorded(self):
        """The recorder calls so far: a list of {"program", "args"}."""
        try:
            with open(os.path.join(self.folder, "calls.jsonl"), encoding="utf-8") as f:
                return [json.loads(line) for line in f if line.endswith("\n")]
        except FileNotFoundError:
            return []

    def wait_for_calls(self, count):
        calls = wait_until(lambda: len(self.recorded()) >= count and self.recorded(),
                           "%d recorded command(s), got %r" % (count, self.recorded()))
        time.sleep(0.3)  # a second, unwanted call would show up by now
        return self.recorded()

    def stdout(self):
        with open(os.path.join(self.app, "output.txt"), "rb") as f:
            return f.read()

    # What the user does. Positions are in the window's client area.

    def focus(self):
        """Gives the window the keyboard focus and puts the pointer over its
        bottom edge, clear of the fields and the first rows."""
        self.x.run("xdotool", "windowfocus", "--sync", str(self.window))
        self.move(500, self.geometry()[3] - 3)

    def move(self, x, y):
        # A real mouse sends a stream of movements, and the program takes the
        # first one after the pointer enters as the entry alone: arrive from
        # one pixel away.
        for at_y in (y + 1, y):
            self.x.run("xdotool", "mousemove", "--window", str(self.window), str(x), str(at_y))

    def click(self, x, y, button=1, tap=False):
        # A hand holds the button for a while: the press and the release
        # reach the program in different frames. A touchpad's tap sends both
        # at once.
        self.move(x, y)
        if tap:
            self.x.run("xdotool", "click", str(button))
            return
        self.x.run("xdotool", "mousedown", str(button))
        time.sleep(0.05)
        self.x.run("xdotool", "mouseup", str(button))

    def wheel(self, towards_user, notches=1):
        # X buttons 4 and 5 are the wheel turned away from and towards the user.
        for _ in range(notches):
            self.x.run("xdotool", "click", "5" if towards_user else "4")

    def resize(self, width, height):
        self.x.run("xdotool", "windowsize", "--sync", str(self.window), str(width), str(height))

    def type(self, text):
        map_characters(self.x.display, [c for c in text if ord(c) > 126])
        self.x.run("xdotool", "type", "--delay", "20", text, timeout=WAIT_SECONDS + len(text))

    def key(self, *names):
        self.x.run("xdotool", "key", *names)

    def close(self):
        """Closes the window; returns the exit status."""
        self.x.close_window(self.window)
        try:
            return self.process.wait(timeout=WAIT_SECONDS)
        except subprocess.TimeoutExpired:
            raise AssertionError("the program did not end after its window was closed")

    def stop(self):
        stop_process(self.process)
        self.output.close()


class VorrexTest(unittest.TestCase):
    """Base of the end-to-end tests: one X server per script, one fresh
    folder and program per test."""

    @classmethod
    def setUpClass(cls):
        cls.x = XServer()

    @classmethod
    def tearDownClass(cls):
        cls.x.stop()

    def run(self, result=None):
        result = result if result is not None else self.defaultTestResult()
        failed_before = len(result.failures) + len(result.errors)
        self.folder = tempfile.mkdtemp(prefix="vorrex-e2e-")
        self.program = None
        self._make_recorders()

        def on_alarm(signum, frame):
            raise AssertionError("the test ran longer than %d s" % TEST_SECONDS)
        previous = signal.signal(signal.SIGALRM, on_alarm)
        signal.alarm(TEST_SECONDS)
        try:
            super().run(result)
        finally:
            signal.alarm(0)
            signal.signal(signal.SIGALRM, previous)
            if len(result.failures) + len(result.errors) > failed_before:
                self._keep_failure()
            if self.program is not None:
                self.program.stop()
            shutil.rmtree(self.folder, ignore_errors=True)
        return result

    def _keep_failure(self):
        kept = os.path.join(BUILD_DIR, "e2e-failures", self.id().split(".", 1)[-1])
        shutil.rmtree(kept, ignore_errors=True)
        os.makedirs(kept)
        try:
            self.x.screenshot().save(os.path.join(kept, "screen.ppm"))
            subprocess.run(["convert", os.path.join(kept, "screen.ppm"),
                            os.path.join(kept, "screen.png")], capture_output=True, timeout=30)
        except Exception as error:  # the screen is a help, not the verdict
            with open(os.path.join(kept, "screenshot-failed.txt"), "w") as f:
                f.write(str(error))
        files = [os.path.join(self.folder, "calls.jsonl")]
        if self.program is not None:
            files += [os.path.join(self.program.app, name) for name in
                      ("output.txt", "settings.txt", "saved_paths.txt", "saved_queries.txt")]
        for path in files:
            if os.path.exists(path):
                shutil.copy(path, kept)
        sys.stderr.write("kept the screen and the program's output in %s\n" % kept)

    # Preparing a run.

    def make_tree(self, files, name="tree"):
        """Writes {relative path: bytes or text} below the test's folder/name
        (a path ending in "/" makes an empty folder) and returns the tree's
        path."""
        tree = os.path.join(self.folder, name)
        os.makedirs(tree, exist_ok=True)
        for relative, contents in files.items():
            path = os.path.join(tree, relative)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            if not relative.endswith("/"):
                with open(path, "wb") as f:
                    f.write(contents.encode() if isinstance(contents, str) else contents)
        return tree

    def _make_recorders(self):
        bin_folder = os.path.join(self.folder, "bin")
        os.makedirs(bin_folder)
        script = RECORDER.format(python=sys.executable,
                                 log=os.path.join(self.folder, "calls.jsonl"))
        for name in ("record", "xdg-open"):
            with open(os.path.join(bin_folder, name), "w") as f:
                f.write(script)
            os.chmod(os.path.join(bin_folder, name), 0o755)

    def recorder(self):
        """Path of the program that records its arguments; an xdg-open that
        does the same lies first on the program's PATH."""
        return os.path.join(self.folder, "bin", "record")

    def start(self, settings="", saved_paths=None, saved_queries=None, args=(), app=None):
        """Starts vorrex in a folder of its own, with these files next to it
        (None: no such file), or again in the folder of an earlier run, as
        that run left it. A program still running from an earlier start of
        the same test is stopped first."""
        if self.program is not None:
            self.program.stop()
        if app is None:
            app = tempfile.mkdtemp(prefix="app-", dir=self.folder)
            shutil.copy(os.path.join(BUILD_DIR, "vorrex"), app)
            shutil.copy(os.path.join(BUILD_DIR, "source_code_pro.otf"), app)
            for name, contents in (("settings.txt", settings), ("saved_paths.txt", saved_paths),
                                   ("saved_queries.txt", saved_queries)):
                if contents is not None:
                    with open(os.path.join(app, name), "wb") as f:
                        f.write(contents.encode() if isinstance(contents, str) else contents)
        self.program = Vorrex(self.x, self.folder, app, args)
        self.addCleanup(self._check_sanitizer_reports, self.program)
        self.program.wait_for_window()
        return self.program

    def _check_sanitizer_reports(self, program):
        # A program built with a sanitizer reports there what went wrong.
        output = program.stdout()
        for report in SANITIZER_REPORTS:
            self.assertNotIn(report, output, "the program's output holds a sanitizer report")


def main():
    """Entry of a test script: python3 SCRIPT BUILD_DIR SOURCE_DIR [unittest
    arguments]."""
    global BUILD_DIR, SOURCE_DIR
    if len(sys.argv) < 3:
        sys.exit("usage: %s BUILD_DIR SOURCE_DIR [test names]" % sys.argv[0])
    BUILD_DIR, SOURCE_DIR = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(module="__main__", argv=[sys.argv[0]] + sys.argv[3:], verbosity=2)
