"""Typing into a tree kept in memory while its files change from outside:
every change made before a keystroke shows in that keystroke's search."""

import os

import harness


class KeptTreeTest(harness.VorrexTest):

    def finished(self, vorrex, what):
        vorrex.wait_for_screen(lambda image: not harness.searching(image), what)

    def test_a_file_edited_between_keystrokes_shows_its_new_row(self):
        files = {"d%d/e%d/f%d.txt" % (f % 20, f % 6, f): "plain line %d\nanother line\n" % f for f in range(1500)}
        tree = self.make_tree(files, "large")
        vorrex = self.start("memory_cache_mb 64\n", saved_paths=tree, saved_queries="zebra_ke")
        vorrex.focus()
        # The first search reads the disk, and the tree is listed and read
        # into memory after it; the keystrokes after it search memory.
        for keys in (["y"], ["BackSpace"], ["y"]):
            self.finished(vorrex, "the search before the edits")
            vorrex.key(*keys)
        self.finished(vorrex, "the search before the edits")
        vorrex.wait_for_rows(["empty"])

        with open(os.path.join(tree, "d7/e1/f7.txt"), "a") as f:
            f.write("  zebra_key appended\n")
        vorrex.key("BackSpace")
        vorrex.type("y")
        vorrex.wait_for_rows(["header", "match", "empty"])

        os.remove(os.path.join(tree, "d7/e1/f7.txt"))
        with open(os.path.join(tree, "d3/new.txt"), "w") as f:
            f.write("zebra_key one\nzebra_key two\n")
        vorrex.key("BackSpace")
        vorrex.type("y")
        vorrex.wait_for_rows(["header", "match", "match", "empty"])


if __name__ == "__main__":
    harness.main()
