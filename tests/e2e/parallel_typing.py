"""Typing into a large tree searched by several threads: every keystroke
starts a new search that stops the old one, and the rows shown are those of
the single-threaded search, in its order."""

import os
import subprocess

import harness


class ParallelTypingTest(harness.VorrexTest):

    def make_large_tree(self):
        files = {}
        for f in range(1200):
            lines = ["plain line %d" % k for k in range(5)]
            if f % 11 == 3:
                lines[f % 5] = "  the needle %d" % f
            files["d%d/e%d/f%d.txt" % (f % 30, f % 7, f)] = "\n".join(lines) + "\n"
        return self.make_tree(files, "large")

    def test_typed_query_shows_the_rows_of_one_thread(self):
        tree = self.make_large_tree()
        settings = ("search_threads 3\n"
                    'left_click_cmd "{0}" {{vorx_row}} {{vorx_column}} "{{vorx_file_folder}}/{{vorx_file_name}}"\n'
                    ).format(self.recorder())
        vorrex = self.start(settings, saved_paths=tree, saved_queries="")
        vorrex.focus()
        vorrex.type("needle")  # six searches, each stopping the one before
        single = subprocess.run([os.path.join(harness.BUILD_DIR, "vorrex-search"), "-j", "1", tree, "needle"],
                                stdout=subprocess.PIPE, check=True).stdout.decode().splitlines()
        # Each file has one match: header, match, header, match...
        vorrex.wait_for_rows(["header", "match"] * 4)
        path, row, column = single[0].split(":")[:3]
        vorrex.click(300, harness.rows_top() + 7 + 15)
        self.assertEqual(vorrex.wait_for_calls(1), [{"program": "record", "args": [row, column, path]}])
        vorrex.click(300, harness.rows_top() + 7 + 15 * 7)
        path, row, column = single[3].split(":")[:3]
        self.assertEqual(vorrex.wait_for_calls(2)[1:], [{"program": "record", "args": [row, column, path]}])

    def test_typing_during_an_endless_search_shows_the_new_rows(self):
        # Folders that lead to the next one twice: 2^19 paths to the last.
        fan = self.make_tree({"level%d/f.txt" % k: "needle %d\n" % k for k in range(20)}, "fan")
        for k in range(19):
            for link in ("a", "b"):
                os.symlink("../level%d" % (k + 1), os.path.join(fan, "level%d" % k, link))
        vorrex = self.start("search_threads 4\n", saved_paths=os.path.join(fan, "level0"), saved_queries="e")
        vorrex.wait_for_screen(lambda image: harness.searching(image) and
                               harness.result_rows(image, 4) == ["header", "match"] * 2,
                               "the rows of the first search streaming in")
        vorrex.focus()
        vorrex.key("End", "BackSpace")
        vorrex.type("needle 0")  # only the first folder's file holds it
        vorrex.wait_for_screen(lambda image: harness.searching(image) and
                               harness.result_rows(image, 3) == ["header", "match", "empty"],
                               "the new search's one row while it goes on",
                               seen=lambda image: harness.result_rows(image, 3))


if __name__ == "__main__":
    harness.main()
