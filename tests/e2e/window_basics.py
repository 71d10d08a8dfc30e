"""The window as it opens: title, size, place, background, the geometry of
the two field rows, and closing it."""

import os
import subprocess

import harness
from harness import BACKGROUND, FOCUSED_ROW, SEPARATOR, SCREEN_W, SCREEN_H


class WindowTest(harness.VorrexTest):

    def start_quiet(self, settings=""):
        # A folder without a match: nothing but the two fields is drawn.
        tree = self.make_tree({"quiet.txt": "nothing to see\n"})
        return self.start(settings=settings, saved_paths=tree, saved_queries="absent")

    def test_opens_centred_with_its_title_size_and_background(self):
        vorrex = self.start_quiet()
        height = int(0.9 * SCREEN_H)  # no window manager: the work area is the screen
        self.assertEqual(vorrex.title(), harness.WINDOW_TITLE)
        self.assertEqual(vorrex.geometry(),
                         (SCREEN_W // 2 - 1000 // 2, SCREEN_H // 2 - height // 2, 1000, height))
        top = harness.rows_top()
        bottom = harness.rows_bottom(height)
        image = vorrex.wait_for_screen(
            lambda image: all(p == BACKGROUND for p in image.region(0, top, 1000, bottom)),
            "the area between the fields and the status line to be all background")
        self.assertEqual((image.width, image.height), (1000, height))
        self.assertEqual(vorrex.close(), 0)

    def test_field_rows_and_separators_follow_the_font_size(self):
        # (settings, line height): a row is line_height + 8 high, its
        # separator lies just below it, the next row starts after that. With
        # font_size alone the rows are a fifteenth taller than the text and
        # the baseline follows the font's ascent, so no text crosses a
        # separator. A broken file gives the defaults.
        broken = b"\xff\x00font_size abc\nfont_file \"nowhere/none.ttf\"\nline_height\n"
        # Sizes below 6 become 6.
        for settings, line_height in (("", 15), ("font_size 20\n", 21), ("font_size 28\n", 30),
                                      ("font_size 40\n", 43), ("font_size 3\n", 6), (broken, 15)):
            with self.subTest(settings=settings):
                vorrex = self.start_quiet(settings)
                path_separator = line_height + 8
                query_separator = 2 * path_separator + 1
                files_separator = 3 * path_separator + 2
                # Down a column right of the texts and left of the query row's
                # toggles and the save marks:
                # the path row, a separator, the focused query row, a
                # separator, the files row, a separator, then the empty
                # result area.
                expected = ([BACKGROUND] * path_separator + [SEPARATOR]
                            + [FOCUSED_ROW] * (query_separator - path_separator - 1)
                            + [SEPARATOR] + [BACKGROUND] * path_separator
                            + [SEPARATOR] + [BACKGROUND] * 20)

                def column_matches(image):
                    return [image.pixel(700, y) for y in range(len(expected))] == expected
                image = vorrex.wait_for_screen(column_matches, "the rows of %r" % settings)
                for y in (path_separator, query_separator, files_separator):
                    self.assertEqual(set(image.row(y)), {SEPARATOR},
                                     "separator at y=%d" % y)
                self.assertEqual(vorrex.close(), 0)

    def test_numbers_beyond_every_limit_keep_the_program_working(self):
        # The font size stops at 200 and the row metrics at 1000 pixels, so
        # typing stays quick and no position overflows (the sanitizer builds
        # fail the test on an overflow).
        settings = ("font_size 99999999999\nline_height 99999999\ntext_y_offset -99999999\n"
                    "max_file_size 99999999999999999999999T\n")
        tree = self.make_tree({"a.txt": "needle\n" * 50})
        vorrex = self.start(settings=settings, saved_paths=tree, saved_queries="needle")
        vorrex.focus()
        vorrex.type("ab")
        vorrex.wait_for_file("saved_queries.txt", b"ab")
        vorrex.resize(700, 500)
        vorrex.wheel(towards_user=True, notches=3)
        vorrex.type("c")
        vorrex.wait_for_file("saved_queries.txt", b"abc")
        self.assertEqual(vorrex.close(), 0)

    def test_a_resized_window_is_drawn_at_its_new_size(self):
        vorrex = self.start_quiet()
        vorrex.wait_for_screen(lambda image: image.pixel(988, 11) == (80, 80, 80), "the path row's save mark")
        vorrex.resize(700, 500)
        # The separators span the new width and the save marks keep to the
        # right edge.
        vorrex.wait_for_screen(
            lambda image: ((image.width, image.height) == (700, 500)
                           and set(image.row(23) + image.row(47)) == {SEPARATOR}
                           and image.pixel(688, 11) == (80, 80, 80)),
            "the rows drawn 700 pixels wide")

    def test_without_a_display_it_says_so_and_ends_with_status_1(self):
        env = {name: value for name, value in os.environ.items()
               if name not in ("DISPLAY", "WAYLAND_DISPLAY")}
        done = subprocess.run([os.path.join(harness.BUILD_DIR, "vorrex")], env=env, cwd=self.folder,
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=harness.WAIT_SECONDS)
        self.assertEqual((done.returncode, done.stdout),
                         (1, b"[main_init:1092] WTF failed to open window!\n"))


if __name__ == "__main__":
    harness.main()
