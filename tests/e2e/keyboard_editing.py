"""Editing the query with the keyboard of a real X server: keys reach the
editor as the keys they are, typed characters arrive as UTF-8, and the
clipboard carries text out and back in."""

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


if __name__ == "__main__":
    harness.main()
