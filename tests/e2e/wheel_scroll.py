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
        view = harness.rows_bottom(height) - top
        rows = view // 15
        thumb = max(20, int(rows / (LINES + 1) * view))
        # The last first row: the last row at the bottom, one more when the
        # row there is a match that would bring its header.
        last = LINES - rows + 2
        step = int(height * 0.2 / 15)  # rows per notch
        vorrex.wait_for_rows(["header"] + ["match"] * 10)
        vorrex.focus()
        second_row = top + 15 + 7

        cases = [  # (notches towards the user, first row listed, thumb top)
            (1, step, top + int((view - thumb) * step / last)),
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

    def test_ten_notches_on_a_short_list_leave_its_rows_in_view(self):
        tree = self.make_tree({"few.txt": "needle\nneedle\n"})
        vorrex = self.start(saved_paths=tree, saved_queries="needle")
        vorrex.wait_for_rows(["header", "match", "match", "empty"])
        vorrex.focus()
        vorrex.wheel(towards_user=True, notches=10)
        vorrex.wheel(towards_user=False, notches=1)
        vorrex.wheel(towards_user=True, notches=10)
        # A movement after the wheel: once its match row is lit, the notches
        # before it were handled.
        top = harness.rows_top()
        vorrex.move(300, top + 15 + 7)
        vorrex.wait_for_screen(
            lambda image: (harness.result_rows(image, 4) == ["header", "match", "match", "empty"]
                           and any(harness.is_green(p) for p in image.region(30, top + 17, 400, top + 28))),
            "the rows still in view, the first match lit",
            seen=lambda image: harness.result_rows(image, 4))


if __name__ == "__main__":
    harness.main()
