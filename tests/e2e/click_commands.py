"""Clicks on a match row run the command templates of the settings with the
match filled in; Escape opens the program's own folder."""

import os

import harness

NAME = "it's \"a\" $HOME & more.txt"  # the shell would split or expand it


class ClickTest(harness.VorrexTest):

    def start_with_recorders(self):
        tree = self.make_tree({"my dir/" + NAME: "first line\n  xx needle here\n"})
        settings = ('left_click_cmd "{0}" left {{vorx_row}} {{vorx_column}} {{vorx_byte}} '
                    '"{{vorx_file_folder}}" "{{vorx_file_name}}"\n'
                    'right_click_cmd "{0}" right "{{vorx_file_folder}}/{{vorx_file_name}}"\n'
                    ).format(self.recorder())
        vorrex = self.start(settings, saved_paths=tree, saved_queries="needle")
        vorrex.wait_for_rows(["header", "match", "empty"])
        return vorrex, tree + "/my dir"

    def test_left_and_right_click_run_their_commands_for_the_match(self):
        vorrex, folder = self.start_with_recorders()
        header_y = harness.rows_top() + 7
        match_y = header_y + 15
        vorrex.focus()
        vorrex.click(300, header_y)  # header rows do not react
        vorrex.move(300, match_y)
        vorrex.wait_for_screen(
            lambda image: any(harness.is_green(p) for p in image.region(30, match_y - 5, 400, match_y + 5)),
            "the hovered match row to turn green")
        left = {"program": "record", "args": ["left", "2", "6", "16", folder, NAME]}
        vorrex.click(300, match_y)
        self.assertEqual(vorrex.wait_for_calls(1), [left])
        vorrex.click(300, match_y, button=3)
        self.assertEqual(vorrex.wait_for_calls(2)[1:], [
            {"program": "record", "args": ["right", folder + "/" + NAME]}])
        # Press and release in one frame, as a touchpad's tap.
        vorrex.click(300, match_y, tap=True)
        self.assertEqual(vorrex.wait_for_calls(3)[2:], [left])

    def test_escape_opens_the_program_folder(self):
        vorrex, _ = self.start_with_recorders()
        vorrex.focus()
        vorrex.key("Escape")
        calls = vorrex.wait_for_calls(1)
        self.assertEqual([(call["program"], len(call["args"])) for call in calls], [("xdg-open", 1)])
        self.assertEqual(os.path.realpath(calls[0]["args"][0]), os.path.realpath(vorrex.app))
        # The focused query took no invisible character: its rows stay, and
        # nothing new went into its saved list.
        vorrex.wait_for_rows(["header", "match", "empty"])
        self.assertNotIn(b"\x1b", vorrex.read("saved_queries.txt") or b"")


if __name__ == "__main__":
    harness.main()
