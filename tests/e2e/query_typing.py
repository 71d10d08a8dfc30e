"""Typing a query: it replaces the restored one, the matches appear under
their files' headers, and the queries file keeps the new text."""

import os

import harness

TREE = {
    "a.txt": "needle one\nhay\nneedle two\n",
    "hay.txt": "just hay\n",
    "sub/b.txt": "a needle\n",
}


class QueryTest(harness.VorrexTest):

    def test_typing_replaces_the_selected_query_and_lists_its_matches(self):
        tree = self.make_tree(TREE)
        vorrex = self.start(saved_paths=tree, saved_queries="hay\r\nkept one\r\nkept two")
        # "hay" is in a.txt and hay.txt, listed in either order.
        vorrex.wait_for_rows(["header", "match", "header", "match", "empty"])
        vorrex.focus()
        vorrex.type("needle")
        vorrex.wait_for_file("saved_queries.txt", b"needle\r\nkept one\r\nkept two")
        # The files of a folder come before those of its subfolders.
        vorrex.wait_for_rows(["header", "match", "match", "header", "match", "empty"])
        self.assertEqual(vorrex.read("saved_paths.txt"), tree.encode())
        self.assertEqual(sorted(os.listdir(vorrex.app)),
                         ["output.txt", "saved_paths.txt", "saved_queries.txt", "settings.txt",
                          "source_code_pro.otf", "vorrex"])

    def test_the_last_folder_and_query_come_back_after_a_restart(self):
        first = self.make_tree({"hay.txt": "hay\n"}, "first")
        second = self.make_tree(TREE, "second")
        vorrex = self.start(saved_paths=first, saved_queries="hay\r\nkept")
        vorrex.wait_for_rows(["header", "match", "empty"])
        vorrex.focus()
        vorrex.type("needle")
        vorrex.key("Tab")
        vorrex.type(second)
        vorrex.wait_for_file("saved_paths.txt", second.encode())
        self.assertEqual(vorrex.read("saved_queries.txt"), b"needle\r\nkept")
        self.assertEqual(vorrex.close(), 0)
        again = self.start(app=vorrex.app)
        again.wait_for_rows(["header", "match", "match", "header", "match", "empty"])

    def test_command_line_names_the_folder_and_the_query(self):
        given = self.make_tree({"given.txt": "needle two here\nneedle one\n"}, "given")
        saved = self.make_tree({"saved.txt": "needle two\n" * 3}, "saved")
        vorrex = self.start(saved_paths=saved, saved_queries="one",
                            args=[given, "-needle", "two"])
        vorrex.wait_for_rows(["header", "match", "empty"])
        # The query is the words after the dash joined by a space.
        vorrex.focus()
        vorrex.key("End")
        vorrex.type("!")
        vorrex.wait_for_file("saved_queries.txt", b"needle two!")
        vorrex.wait_for_rows(["empty"])

    def test_headers_show_the_folder_below_the_searched_ones_parent(self):
        # The grey folder after the file name reads "tree/sub" wherever the
        # tree lies; with show_full_paths it is the whole folder, as long as
        # the tree's path.
        near = self.make_tree({"sub/b.txt": "a needle\n"}, "tree")
        far = self.make_tree({"sub/b.txt": "a needle\n"}, "a-much-longer-way/tree")
        ends = {}
        for settings in ("", "show_full_paths yes\n"):
            for tree in (near, far):
                vorrex = self.start(settings, saved_paths=tree, saved_queries="needle")
                image = vorrex.wait_for_rows(["header", "match", "empty"])
                top = harness.rows_top()
                ends[settings, tree] = max(x for y in range(top + 2, top + 13)
                                           for x, p in enumerate(image.row(y, 0, 980))
                                           if harness.is_grey_text(p))
        self.assertEqual(ends["", near], ends["", far])
        self.assertGreater(ends["show_full_paths yes\n", near], ends["", near])
        longer = len(far) - len(near)
        self.assertGreater(ends["show_full_paths yes\n", far] - ends["show_full_paths yes\n", near],
                           longer * 4)
    def test_the_run_commands_search_of_the_projects_sources(self):
        # What scripts/run.sh starts: a real tree of some size.
        vorrex = self.start(args=[os.path.join(harness.SOURCE_DIR, "code"), "-arena_alloc"])
        vorrex.wait_for_rows(["header", "match"])


if __name__ == "__main__":
    harness.main()
