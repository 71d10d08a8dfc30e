"""The wheel scrolls the result rows and the scroll bar follows."""

import harness

LINES = 200
THUMB, TRACK, OUTLINE = (100, 100, 100), (50, 50, 50), (160, 160, 160)


class WheelTest(harness.VorrexTest):

    def test_wheel_scrolls_rows_and_thumb(self):
        tree = self.make_tree({"many.txt": "".join("needle %d\n" % n for n in range(1, LINES + 1))})
        settings = 'left_click_cmd "%s" {vorx_row}\n' % self.recorder()
        vorrex = self.start(settings, saved_paths=tree, saved_queries="needle")
        height = vorrex.geometry()[3]
        top = harness.rows_top()
        view, content = height - top, (LINES + 1) * 15
        thumb = view * view // content
        step = int(height * 0.2 / 15)  # rows per notch
        vorrex.wait_for_rows(["header"] + ["match"] * 10)
        vorrex.focus()
        second_row = top + 15 + 7

        cases = [  # (notches towards the user, first row listed, thumb top)
            (1, step, int(15 * step / content * view + top)),
            (-1, 1, top),
        ]
        for notches, first_row, thumb_top in cases:
            with self.subTest(notches=notches):
                vorrex.move(300, second_row)
                vorrex.wheel(notches > 0, abs(notches))
                # The first visible match gets its file's header above it.
                vorrex.wait_for_screen(
                    lambda image: (image.pixel(995, thumb_top) == OUTLINE
                                   and image.pixel(995, thumb_top + 5) == THUMB
                                   and image.pixel(995, thumb_top + thumb + 2) == TRACK
                                   and harness.result_rows(image, 3) == ["header", "match", "match"]),
                    "the thumb at y=%d" % thumb_top,
                    seen=lambda image: "%s %s" % ([image.pixel(995, y) for y in range(top, top + 80, 4)],
                                                  harness.result_rows(image, 3)))
                calls = len(vorrex.recorded())
                vorrex.click(300, second_row)
                self.assertEqual(vorrex.wait_for_calls(calls + 1)[calls:],
                                 [{"program": "record", "args": [str(first_row)]}])

    def test_scrolling_past_the_end_leaves_no_rows(self):
        tree = self.make_tree({"few.txt": "needle\nneedle\n"})
        vorrex = self.start(saved_paths=tree, saved_queries="needle")
        vorrex.wait_for_rows(["header", "match", "match", "empty"])
        vorrex.focus()
        vorrex.wheel(towards_user=True)
        vorrex.wait_for_rows(["empty"] * 4)


if __name__ == "__main__":
    harness.main()
