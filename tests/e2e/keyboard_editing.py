"""Editing the query with the keyboard of a real X server: keys reach the
editor as the keys they are, typed characters arrive as UTF-8, and the
clipboard carries text out and back in."""

import os
import subprocess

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

    def clipboard(self):
        return self.x.run("xclip", "-selection", "clipboard", "-o")


if __name__ == "__main__":
    harness.main()
