"""The result list steered by keys, the scroll bar and the mouse, and the
status line below it."""

import time

import harness

LINES = 200
CURRENT = (46, 60, 80)      # the current row's background
OUTLINE = (160, 160, 160)   # the scroll bar thumb's outline


class SteeringTest(harness.VorrexTest):

    def start_long_list(self):
        tree = self.make_tree({"many.txt": "".join("needle %d\n" % n for n in range(1, LINES + 1))})
        settings = ('left_click_cmd "{0}" left {{vorx_row}}\n'
                    'right_click_cmd "{0}" right {{vorx_row}}\n').format(self.recorder())
        vorrex = self.start(settings, saved_paths=tree, saved_queries="needle")
        vorrex.wait_for_rows(["header"] + ["match"] * 10)
        vorrex.focus()
        return vorrex

    def last_slot_top(self, height):
        top = harness.rows_top()
        rows = (harness.rows_bottom(height) - top) // 15
        return top + (rows - 1) * 15

    def test_down_down_enter_runs_the_second_match(self):
        vorrex = self.start_long_list()
        vorrex.key("Down", "Down", "Return")
        self.assertEqual(vorrex.wait_for_calls(1), [{"program": "record", "args": ["left", "2"]}])
        vorrex.key("shift+Return")
        self.assertEqual(vorrex.wait_for_calls(2)[1:], [{"program": "record", "args": ["right", "2"]}])
        # The current row is drawn on its own background: the third slot.
        second_match_top = harness.rows_top() + 2 * 15
        vorrex.wait_for_screen(lambda image: image.pixel(900, second_match_top + 7) == CURRENT,
                               "the current row highlighted")

    def test_page_down_and_ctrl_end_reach_the_last_row(self):
        vorrex = self.start_long_list()
        height = vorrex.geometry()[3]
        bottom_slot = self.last_slot_top(height)
        for keys in (["Down", "ctrl+End"], ["Down"] + ["Next"] * 30):
            with self.subTest(keys=keys[0]):
                calls = len(vorrex.recorded())
                vorrex.key("ctrl+Home")
                vorrex.key(*keys)
                # The last row is current, at the bottom of the view.
                vorrex.wait_for_screen(
                    lambda image: (image.pixel(900, bottom_slot + 7) == CURRENT
                                   and harness.result_rows(image, 1) == ["header"]),
                    "the last row current at the bottom")
                vorrex.key("Return")
                self.assertEqual(vorrex.wait_for_calls(calls + 1)[calls:],
                                 [{"program": "record", "args": ["left", str(LINES)]}])

    def test_dragging_the_thumb_to_the_bottom_shows_the_last_row_there(self):
        vorrex = self.start_long_list()
        height = vorrex.geometry()[3]
        top, bottom = harness.rows_top(), harness.rows_bottom(height)
        vorrex.move(995, top + 5)
        self.x.run("xdotool", "mousedown", "1")
        for y in range(top + 60, height + 40, 60):
            self.x.run("xdotool", "mousemove", "--window", str(vorrex.window), "995", str(y))
            time.sleep(0.05)
        self.x.run("xdotool", "mouseup", "1")
        bottom_slot = self.last_slot_top(height)
        vorrex.wait_for_screen(
            lambda image: image.pixel(995, bottom - 1) == OUTLINE and image.pixel(995, bottom) != OUTLINE,
            "the thumb at the bottom of its track")
        calls = len(vorrex.recorded())
        vorrex.click(300, bottom_slot + 7)
        self.assertEqual(vorrex.wait_for_calls(calls + 1)[calls:],
                         [{"program": "record", "args": ["left", str(LINES)]}])

    def test_a_click_right_after_the_pointer_jumps_in_hits_the_row_under_it(self):
        vorrex = self.start_long_list()
        x, y = vorrex.geometry()[:2]
        # Away from the window, then in and a press at once: the movement in
        # arrives as an enter event only.
        self.x.run("xdotool", "mousemove", str(max(x - 20, 0)), str(max(y - 20, 0)))
        time.sleep(0.2)
        third_match = harness.rows_top() + 3 * 15 + 7
        self.x.run("xdotool", "mousemove", "--window", str(vorrex.window), "300", str(third_match),
                   "click", "1")
        self.assertEqual(vorrex.wait_for_calls(1), [{"program": "record", "args": ["left", "3"]}])


def text_mask(image, x0, y0, width, height, background, colour):
    """Where the glyphs of a text drawn in colour on background cover more
    than half a pixel, as a set of (x, y) from the first covered column."""
    covered = set()
    for y in range(y0, y0 + height):
        for x in range(x0, x0 + width):
            p = image.pixel(x, y)[0]
            if (p - background) / (colour - background) > 0.5:
                covered.add((x, y - y0))
    if not covered:
        return covered
    left = min(x for x, _ in covered)
    return {(x - left, y) for x, y in covered}


class StatusLineTest(harness.VorrexTest):
    """The status line's words are compared with the same words drawn by the
    query field of the same window, glyph for glyph."""

    def assert_status_starts_with_query(self, vorrex, length, what):
        height = vorrex.geometry()[3]
        status_text_top = harness.status_top(height) + 2
        query_text_top = harness.field_top(1) + 4
        # The path field takes the keys, so the query's text is drawn plain.
        vorrex.click(300, 5)
        width = 10 + length * 9  # a little more than the monospace advance of 8.4

        def same(image):
            # The query's text starts after the white label "Src: ".
            query_x = 2 + max(x for x in range(0, 80) for y in range(query_text_top, query_text_top + 15)
                              if image.pixel(x, y)[0] > 200)
            query = text_mask(image, query_x, query_text_top, width, 15, 26, 26 + 0.549 * 229)
            status = text_mask(image, 8, status_text_top, width, 15, 26, 192)
            if not query:
                return False
            # The query field holds exactly the words: the status line's
            # text is compared up to where the query's ends.
            end = max(x for x, _ in query)
            status = {(x, y) for x, y in status if x <= end}
            return len(query ^ status) <= len(query) // 20
        vorrex.wait_for_screen(same, "the status line to say %r" % what)

    def test_no_matches_for_an_absent_word(self):
        tree = self.make_tree({"a.txt": "nothing here\n"})
        vorrex = self.start(saved_paths=tree, saved_queries="no matches")
        vorrex.wait_for_rows(["empty"])
        self.assert_status_starts_with_query(vorrex, len("no matches"), "no matches")

    def test_folder_not_found_for_a_missing_folder(self):
        tree = self.make_tree({"a.txt": "x\n"})
        missing = tree + "/missing"
        words = "folder not found: " + missing
        vorrex = self.start(saved_paths=missing, saved_queries=words)
        vorrex.wait_for_rows(["empty"])
        self.assert_status_starts_with_query(vorrex, len(words), words)

    def test_the_status_row_lies_below_the_rows(self):
        vorrex = SteeringTest.start_long_list(self)
        height = vorrex.geometry()[3]
        image = vorrex.screenshot()
        bottom = harness.rows_bottom(height)
        self.assertEqual(set(image.row(bottom)), {harness.SEPARATOR})
        status = image.region(0, bottom + 1, 1000, height)
        self.assertTrue(any(p == harness.STATUS_TEXT for p in status), "light grey words")
        self.assertFalse(any(harness.is_yellow(p) or harness.is_cyan(p) or harness.is_green(p) for p in status))


if __name__ == "__main__":
    harness.main()
