"""Editing the query with the keyboard of a real X server: keys reach the
editor as the keys they are, typed characters arrive as UTF-8, and the
clipboard carries text out and back in."""

import os
import subprocess
import sys

import harness

# (keys pressed, text typed after them, the query afterwards), each from the
# restored query "one two" with the whole text selected.
CASES = [
    (["End", "BackSpace"], "", "one tw"),
    (["Home", "Delete"], "", "ne two"),
    (["End", "ctrl+BackSpace"], "", "one "),
    (["End", "shift+Home"], "x", "x"),
    (["End", "Left", "Left", "shift+ctrl+Left"], "Z", "one Zwo"),
    (["ctrl+a", "ctrl+c", "End", "ctrl+v"], "", "one twoone two"),
    (["End", "shift+ctrl+Left", "ctrl+x", "Home", "ctrl+v"], "", "twoone "),
]

# An X client that takes the clipboard and never answers a request for it.
SILENT_OWNER = r"""
import ctypes, ctypes.util, time
x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XCreateSimpleWindow.restype = ctypes.c_ulong
x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int] * 2 + [ctypes.c_uint] * 3 + [ctypes.c_ulong] * 2
x11.XInternAtom.restype = ctypes.c_ulong
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XSetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
display = x11.XOpenDisplay(None)
window = x11.XCreateSimpleWindow(display, x11.XDefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0)
x11.XSetSelectionOwner(display, x11.XInternAtom(display, b"CLIPBOARD", 0), window, 0)
x11.XSync(display, 0)
print("owns the clipboard", flush=True)
time.sleep(600)
"""


class KeyboardTest(harness.VorrexTest):

    def test_keys_and_typed_text_edit_the_query(self):
        tree = self.make_tree({"t.txt": "nothing\n"})
        for keys, typed, expected in CASES:
            with self.subTest(keys=keys, typed=typed):
                vorrex = self.start(saved_paths=tree, saved_queries="one two\r\nkept")
                vorrex.focus()
                if keys:
                    vorrex.key(*keys)
                if typed:
                    vorrex.type(typed)
                vorrex.wait_for_file("saved_queries.txt", expected.encode() + b"\r\nkept")

    def test_typed_text_finds_itself_in_the_files(self):
        # Two and three bytes of UTF-8, and a character outside the Basic
        # Multilingual Plane, which arrives as two UTF-16 halves.
        for text in ("na\u00efve \u2713", "smile \U0001F600"):
            with self.subTest(text=text):
                tree = self.make_tree({"u.txt": "plain\n%s here\n" % text}, "tree%d" % len(text))
                vorrex = self.start(saved_paths=tree, saved_queries="nothing")
                vorrex.focus()
                vorrex.type(text)
                vorrex.wait_for_file("saved_queries.txt", text.encode())
                vorrex.wait_for_rows(["header", "match", "empty"])

    def test_a_large_paste_takes_64_kilobytes_and_leaves_the_clipboard_as_it_was(self):
        # xclip hands a text of this size over in increments.
        text = "".join("%07d pasted line \u00e9\n" % n for n in range(150000)).encode()
        self.assertGreater(len(text), 3000000)
        owner = subprocess.Popen(["xclip", "-selection", "clipboard", "-quiet", "-i"],
                                 env=dict(os.environ, **self.x.env), stdin=subprocess.PIPE,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(harness.stop_process, owner)
        owner.stdin.write(text)
        owner.stdin.close()
        harness.wait_until(lambda: self.clipboard() == text, "xclip to serve the text")

        tree = self.make_tree({"t.txt": "nothing\n"})
        vorrex = self.start(saved_paths=tree, saved_queries="one two")
        vorrex.focus()
        vorrex.key("ctrl+v")
        # The first 65536 bytes, cut before a character that would not fit
        # whole, on one line.
        kept = text[:65536]
        while kept[-1] & 0xC0 == 0x80 or kept[-1] == 0xC3:
            kept = kept[:-1]
        expected = kept.rstrip(b"\n").replace(b"\n", b" ")
        harness.wait_until(lambda: vorrex.read("saved_queries.txt") == expected,
                           lambda: "saved_queries.txt to hold the first 64 KB (it holds %d bytes starting %r)"
                           % (len(vorrex.read("saved_queries.txt")), vorrex.read("saved_queries.txt")[:20]))
        self.assertTrue(self.clipboard() == text, "the clipboard changed")
        self.assertIsNone(owner.poll(), "xclip lost the clipboard")

    def test_a_clipboard_whose_owner_never_answers_is_reported(self):
        owner = subprocess.Popen([sys.executable, "-c", SILENT_OWNER], env=dict(os.environ, **self.x.env),
                                 stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.addCleanup(harness.stop_process, owner)
        self.assertEqual(owner.stdout.readline(), b"owns the clipboard\n")
        tree = self.make_tree({"t.txt": "nothing\n"})
        vorrex = self.start(saved_paths=tree, saved_queries="one two")
        height = vorrex.geometry()[3]
        band = harness.status_top(height) + 2

        def status_width(image):
            row = image.row(band + 6)
            drawn = [x for x, p in enumerate(row[:900]) if p != row[950]]
            return drawn[-1] - drawn[0] if drawn else 0
        # "no matches · 1 file searched · 0 ms", then the 28 characters of
        # "could not read the clipboard", 6 pixels each.
        vorrex.wait_for_screen(lambda image: status_width(image) > 200, "the search's status words")
        vorrex.focus()
        vorrex.key("End", "ctrl+v")
        vorrex.wait_for_screen(lambda image: 150 < status_width(image) < 175, "the clipboard's status words",
                               seen=lambda image: "%d pixels of words" % status_width(image))
        vorrex.type("x")
        vorrex.wait_for_file("saved_queries.txt", b"one twox")

    def clipboard(self):
        return self.x.run("xclip", "-selection", "clipboard", "-o")


if __name__ == "__main__":
    harness.main()
