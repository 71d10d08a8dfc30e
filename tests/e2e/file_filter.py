"""The Files row: typed patterns narrow the files searched and start a new
search, the text is remembered in saved_filters.txt, Tab goes query, path,
files and round, the setting file_filter gives the text at the first start;
ignored and binary files give no rows."""

import os

import harness

ALL = ["header", "match", "header", "match", "header", "match", "empty"]


class FileFilterTest(harness.VorrexTest):

    def make_sources(self):
        return self.make_tree({"a.cpp": "needle\n", "b.txt": "needle\n", "build/c.cpp": "needle\n"})

    def test_typed_patterns_narrow_the_search(self):
        vorrex = self.start(saved_paths=self.make_sources(), saved_queries="needle")
        vorrex.wait_for_rows(ALL)
        vorrex.focus()
        vorrex.key("Tab", "Tab")  # the query, the path, then the files
        vorrex.type("*.cpp")
        vorrex.wait_for_rows(["header", "match", "header", "match", "empty"])
        vorrex.type(" !build/")
        vorrex.wait_for_rows(["header", "match", "empty"])
        vorrex.wait_for_file("saved_filters.txt", b"*.cpp !build/")
        # Shift+Tab back to the path, Tab twice round to the query, whose
        # whole text is selected: typing replaces it.
        vorrex.key("shift+Tab", "Tab", "Tab")
        vorrex.type("zz")
        vorrex.wait_for_file("saved_queries.txt", b"zz")
        vorrex.wait_for_rows(["empty"])
        self.assertEqual(vorrex.close(), 0)

        # The next start in the same folder remembers the filter.
        with open(os.path.join(vorrex.app, "saved_queries.txt"), "wb") as f:
            f.write(b"needle")
        vorrex = self.start(app=vorrex.app)
        vorrex.wait_for_rows(["header", "match", "empty"])
        self.assertEqual(vorrex.close(), 0)

    def test_the_setting_gives_the_first_text(self):
        vorrex = self.start(settings="file_filter *.txt\n", saved_paths=self.make_sources(), saved_queries="needle")
        vorrex.wait_for_rows(["header", "match", "empty"])
        self.assertEqual(vorrex.close(), 0)

    def test_ignored_and_binary_files_give_no_rows(self):
        tree = self.make_tree({".git/config": "needle\n", ".gitignore": "build/\n*.log\n",
                               "a.log": "needle\n", "build/c.cpp": "needle\n", "data.bin": "needle\0\n",
                               "kept.txt": "needle\n"})
        vorrex = self.start(saved_paths=tree, saved_queries="needle")
        vorrex.wait_for_rows(["header", "match", "empty"])
        self.assertEqual(vorrex.close(), 0)


if __name__ == "__main__":
    harness.main()
