"""Text as people write it: UTF-8 in rows and fields, characters from a
fallback font, tabs, control bytes, the match on its highlight wherever it
lies in its line, and zooming."""

import harness
from harness import SEPARATOR

HIGHLIGHT = (106, 83, 20)  # behind the matched bytes
ADVANCE = 6                # Source Code Pro at 14 pixels
TEXT_X = 30 + 3 * ADVANCE  # after the row label ":N "

# (line, what it shows before the match, in advances): one advance per
# character however many bytes it takes, tabs to the next 4 columns, and a
# match past byte 400 after an ellipsis and the 20 bytes before it.
LINES = [
    ("Gr\u00fc\u00dfe needle", 6),
    ("\u00a9 needle", 2),
    ("a\tb needle", 6),
    ("x" * 599 + "needle", 1 + 20),
]


class TextDrawingTest(harness.VorrexTest):

    def start_with(self, contents, query="needle"):
        tree = self.make_tree({"text.txt": contents})
        vorrex = self.start(saved_paths=tree, saved_queries=query)
        return vorrex

    @staticmethod
    def highlight_start(image, row):
        """The first x of the match highlight in a result row, or None."""
        y = harness.rows_top() + row * 15
        for x in range(980):
            if image.pixel(x, y) == HIGHLIGHT:
                return x
        return None

    def test_rows_show_characters_tabs_controls_and_far_matches(self):
        cjk = "\u4e2d\u6587 needle".encode()
        esc = b"x\x1b needle"
        contents = b"".join(line.encode() + b"\n" for line, _ in LINES) + cjk + b"\n" + esc + b"\n"
        vorrex = self.start_with(contents)
        rows = ["header"] + ["match"] * (len(LINES) + 2)
        image = vorrex.wait_for_rows(rows)
        for row, (line, advances) in enumerate(LINES, start=1):
            self.assertEqual(self.highlight_start(image, row), TEXT_X + advances * ADVANCE, repr(line[:30]))
        # Two wide characters from the fallback font: wider than two columns,
        # narrower than the six boxes of their bytes.
        cjk_start = self.highlight_start(image, len(LINES) + 1)
        self.assertIsNotNone(cjk_start)
        self.assertGreater(cjk_start, TEXT_X + 3 * ADVANCE)
        self.assertLess(cjk_start, TEXT_X + 7 * ADVANCE)
        # The ESC byte is its dim control picture: ink, but none of it bright.
        esc_row = harness.rows_top() + (len(LINES) + 2) * 15
        esc_start = self.highlight_start(image, len(LINES) + 2)
        self.assertGreater(esc_start, TEXT_X + 2 * ADVANCE)
        picture = [max(image.pixel(x, y)) for y in range(esc_row, esc_row + 15)
                   for x in range(TEXT_X + ADVANCE, esc_start - ADVANCE)]
        self.assertGreater(max(picture), 60, "the picture is drawn")
        self.assertLess(max(picture), 160, "and dim")

    def test_the_query_field_holds_five_characters_of_gruesse(self):
        vorrex = self.start_with("Gr\u00fc\u00dfe\n", query="x")
        vorrex.wait_for_rows(["empty"])
        vorrex.focus()
        vorrex.type("Gr\u00fc\u00dfe")
        vorrex.wait_for_rows(["header", "match", "empty"])
        # The caret after five characters of the query row (the row at 24,
        # its text from 6 + "Src: " and 4 pixels down).
        caret_x = 6 + 5 * ADVANCE + 5 * ADVANCE
        image = vorrex.screenshot()
        self.assertGreater(min(image.pixel(caret_x, 24 + 4 + 6)), 150, "the caret after five characters")
        self.assertEqual(image.pixel(caret_x + 3 * ADVANCE, 24 + 4 + 6), harness.FOCUSED_ROW)

    def test_ctrl_equals_zooms_all_text(self):
        vorrex = self.start_with("needle\n")
        vorrex.wait_for_rows(["header", "match", "empty"])
        vorrex.focus()
        vorrex.key("ctrl+equal")
        # At 15 pixels the rows are 16 high: the first separator moves to 24.
        vorrex.wait_for_screen(lambda image: set(image.row(24)) == {SEPARATOR}, "the rows one pixel taller")
        vorrex.key("ctrl+minus", "ctrl+minus")
        vorrex.wait_for_screen(lambda image: set(image.row(22)) == {SEPARATOR}, "the rows two pixels smaller")
        vorrex.key("ctrl+0")
        vorrex.wait_for_screen(lambda image: set(image.row(23)) == {SEPARATOR}, "the starting size again")
        self.assertEqual(vorrex.read("saved_queries.txt"), b"needle", "the zoom keys type nothing")


if __name__ == "__main__":
    harness.main()
