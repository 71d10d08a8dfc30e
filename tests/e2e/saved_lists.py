"""Saving a field's text with the mark at the end of its row, and the
drop-down lists of saved queries and folders: picking an entry, unsaving
one."""

import os
import subprocess

import harness
from harness import BACKGROUND

YELLOW, RED = (255, 255, 0), (255, 0, 0)         # saved; saved under the mouse
DARK, LIGHT = (80, 80, 80), (150, 150, 150)      # not saved; the same under the mouse
PATH_MARK, QUERY_MARK = (988, 11), (988, 35)  # middles of the rows' save marks
LIST_TOP, LIST_ROW = 48, 17  # the query list's first row and row height


def list_mark(entry):
    """Middle of the mark of the query list's entry at this index."""
    return (991, LIST_TOP + LIST_ROW * entry + 8)


class SavedListTest(harness.VorrexTest):

    def pixel_is(self, vorrex, at, colour, what):
        vorrex.wait_for_screen(lambda image: image.pixel(*at) == colour, what,
                               seen=lambda image: str(image.pixel(*at)))

    def test_save_mark_saves_the_focused_text(self):
        tree = self.make_tree({"t.txt": "needle\n"})
        saved_paths, saved_queries = tree + "\r\n/elsewhere", "needle\r\nalpha\r\nbeta"
        # (keys that focus the field, its mark, its file, the file after the save)
        cases = [
            ([], QUERY_MARK, "saved_queries.txt", saved_queries + "\r\nneedle"),
            (["Tab"], PATH_MARK, "saved_paths.txt", saved_paths + "\r\n" + tree),
        ]
        for keys, mark, name, saved in cases:
            with self.subTest(name=name):
                vorrex = self.start(saved_paths=saved_paths, saved_queries=saved_queries)
                vorrex.wait_for_rows(["header", "match", "empty"])
                vorrex.focus()
                if keys:
                    vorrex.key(*keys)
                self.pixel_is(vorrex, mark, DARK, "the mark of an unsaved text")
                vorrex.move(*mark)
                self.pixel_is(vorrex, mark, LIGHT, "the unsaved mark under the mouse")
                vorrex.click(*mark)
                vorrex.wait_for_file(name, saved.encode())
                self.pixel_is(vorrex, mark, RED, "the saved mark under the mouse")
                vorrex.move(500, 900)
                self.pixel_is(vorrex, mark, YELLOW, "the mark of a saved text")

    def test_query_list_unsaves_and_picks_entries(self):
        tree = self.make_tree({"t.txt": "needle\nalpha here\nalpha again\n"})
        vorrex = self.start(saved_paths=tree, saved_queries="needle\r\nalpha\r\nbeta")
        vorrex.wait_for_rows(["header", "match", "empty"])
        vorrex.focus()
        vorrex.click(300, 35, button=3)
        # The list of both entries, saved, replaces the results.
        below_list = LIST_TOP + 2 * LIST_ROW
        vorrex.wait_for_screen(
            lambda image: (image.pixel(*list_mark(0)) == YELLOW and image.pixel(*list_mark(1)) == YELLOW
                           and any(min(p) > 150 for p in image.region(6, LIST_TOP + 2, 60, below_list))
                           and all(p == BACKGROUND for p in image.region(0, below_list, 1000, 300))),
            "the open list of saved queries")
        vorrex.click(*list_mark(1))
        vorrex.wait_for_file("saved_queries.txt", b"needle\r\nalpha")
        self.pixel_is(vorrex, list_mark(1), LIGHT, "the unsaved entry's mark under the mouse")
        self.assertIn(b"ungav 1\n", vorrex.stdout())
        vorrex.click(200, LIST_TOP + 8)  # the entry's text, not its mark
        vorrex.wait_for_file("saved_queries.txt", b"alpha\r\nalpha")
        vorrex.wait_for_rows(["header", "match", "match", "empty"])
        vorrex.move(500, 900)
        self.pixel_is(vorrex, QUERY_MARK, YELLOW, "the mark of the picked, saved query")

    def test_path_list_picks_a_folder(self):
        first = self.make_tree({"one.txt": "needle\n"}, "first")
        second = self.make_tree({"two.txt": "needle\nneedle\n"}, "second")
        vorrex = self.start(saved_paths=first + "\r\n" + second, saved_queries="needle")
        vorrex.wait_for_rows(["header", "match", "empty"])
        vorrex.focus()
        vorrex.click(300, 11, button=3)
        # The path list opens under the path row; nothing else is drawn.
        vorrex.wait_for_screen(
            lambda image: (image.pixel(991, 24 + 8) == YELLOW
                           and all(p == BACKGROUND for p in image.region(0, 24 + LIST_ROW, 1000, 300))),
            "the open list of saved folders")
        vorrex.click(200, 24 + 8)
        vorrex.wait_for_file("saved_paths.txt", (second + "\r\n" + second).encode())
        vorrex.wait_for_rows(["header", "match", "match", "empty"])

    def test_a_tap_of_the_right_button_opens_the_list(self):
        tree = self.make_tree({"t.txt": "needle\n"})
        vorrex = self.start(saved_paths=tree, saved_queries="needle\r\nalpha")
        vorrex.wait_for_rows(["header", "match", "empty"])
        vorrex.focus()
        vorrex.click(300, 35, button=3, tap=True)
        self.pixel_is(vorrex, list_mark(0), YELLOW, "the open list after a tap")


    def test_start_up_removes_what_killed_runs_left(self):
        # Temporary files of the lists' rewrites, named after their writer's
        # process: those of ended processes go, those of running ones stay.
        ended = subprocess.run(["sh", "-c", "echo $$"], capture_output=True, text=True).stdout.strip()
        running = str(os.getpid())
        vorrex = self.start(saved_queries="needle")
        app = vorrex.app
        self.assertEqual(vorrex.close(), 0)
        leftovers = {"saved_queries.txt.%s-0.tmp" % ended: True, "saved_paths.txt.%s-3.tmp" % ended: True,
                     "saved_toggles.txt.%s-2.tmp" % ended: True,
                     "saved_queries.txt.%s-1.tmp" % running: False, "saved_queries.txt.old": False}
        for name in leftovers:
            with open(os.path.join(app, name), "w") as f:
                f.write("half a list")
        vorrex = self.start(app=app)
        vorrex.wait_for_rows(["empty"])
        self.assertEqual(sorted(name for name in os.listdir(app) if name in leftovers),
                         sorted(name for name, removed in leftovers.items() if not removed))
        self.assertEqual(vorrex.read("saved_queries.txt"), b"needle")


if __name__ == "__main__":
    harness.main()
