"""Choosing the folder: Tab or a click to the path field, typing over it;
the start of a subfolder hinted and listed, and accepted with Enter; Enter on
a bare root searches the root."""

import harness
from harness import BACKGROUND, FOCUSED_ROW

PATH_ROW = range(4, 20)  # the glyph rows of the path field's text


def text_extent(image):
    """The rightmost x of the path field's own text (bright pixels) and of
    the grey completion hint after it, left of the save mark; None where
    there is none."""
    bright = hint = None
    for y in PATH_ROW:
        for x, p in enumerate(image.row(y, 0, 970)):
            if min(p) > 160:
                bright = max(bright or 0, x)
    for y in PATH_ROW:
        for x, p in enumerate(image.row(y, 0, 970)):
            if bright is not None and x > bright + 1 and p[0] == p[1] == p[2] and 90 < p[0] <= 127:
                hint = max(hint or 0, x)
    return bright, hint


class CompletionTest(harness.VorrexTest):

    def test_tab_typed_prefix_and_enter_complete_the_folder(self):
        tree = self.make_tree({"alpha/x.txt": "needle in alpha\n", "beta/y.txt": "needle in beta\n"})
        vorrex = self.start(saved_paths=tree, saved_queries="needle")
        vorrex.wait_for_rows(["header", "match", "header", "match", "empty"])
        vorrex.focus()
        vorrex.key("Tab")
        vorrex.wait_for_screen(
            lambda image: image.pixel(900, 10) == FOCUSED_ROW and image.pixel(900, 30) == BACKGROUND,
            "the path row to take the focus")
        vorrex.key("End")
        vorrex.type("/al")
        vorrex.wait_for_file("saved_paths.txt", (tree + "/al").encode())
        # The matching subfolder first, in cyan, the other in grey; the
        # first match's rest as a hint after the text.
        hinted = vorrex.wait_for_screen(
            lambda image: (harness.result_rows(image, 3) == ["completion", "other completion", "empty"]
                           and text_extent(image)[1] is not None),
            "the completions and the hint",
            seen=lambda image: "%s, extent %s" % (harness.result_rows(image, 3), text_extent(image)))
        vorrex.key("Return")
        vorrex.wait_for_file("saved_paths.txt", (tree + "/alpha").encode())
        done = vorrex.wait_for_rows(["header", "match", "empty"])
        # The accepted name stands where its hint was, and no hint is left.
        bright, hint = text_extent(done)
        self.assertIsNone(hint)
        self.assertLessEqual(abs(bright - text_extent(hinted)[1]), 2)

    def test_enter_on_a_bare_root_searches_it_until_the_path_changes(self):
        vorrex = self.start(saved_paths="/", saved_queries="the")
        height = vorrex.geometry()[3]

        def status_drawn(image):
            return any(p == harness.STATUS_TEXT for p in image.region(0, harness.status_top(height) + 2, 900, height))
        # The root's folders are offered, and no search runs.
        vorrex.wait_for_screen(
            lambda image: harness.result_rows(image, 2) == ["completion"] * 2 and not status_drawn(image),
            "the root's folders listed", seen=lambda image: harness.result_rows(image, 2))
        vorrex.focus()
        vorrex.key("Tab", "End", "Return")
        vorrex.wait_for_screen(
            lambda image: harness.result_rows(image, 2) == ["header", "match"] and status_drawn(image),
            "rows of the root's files and the status words",
            seen=lambda image: "%s, status %s" % (harness.result_rows(image, 2), status_drawn(image)))
        self.assertEqual(vorrex.read("saved_paths.txt"), b"/", "Enter took a folder of the root")
        # Typing into the path stops that search: "/nothing-here-x" names no
        # folder, and the root's folders are offered again, none of them
        # starting so.
        vorrex.type("nothing-here-x")
        vorrex.wait_for_file("saved_paths.txt", b"/nothing-here-x")
        vorrex.wait_for_screen(
            lambda image: (harness.result_rows(image, 2) == ["other completion"] * 2
                           and not harness.searching(image)),
            "the rows gone and no search running", seen=lambda image: harness.result_rows(image, 2))

    def test_click_on_the_path_row_selects_it_for_typing(self):
        first = self.make_tree({"one.txt": "needle\n"}, "first")
        second = self.make_tree({"two.txt": "needle\nneedle\n"}, "second")
        vorrex = self.start(saved_paths=first, saved_queries="needle")
        vorrex.wait_for_rows(["header", "match", "empty"])
        vorrex.focus()
        vorrex.click(300, 11)
        vorrex.type(second)  # replaces the selected path
        vorrex.wait_for_file("saved_paths.txt", second.encode())
        vorrex.wait_for_rows(["header", "match", "match", "empty"])


if __name__ == "__main__":
    harness.main()
