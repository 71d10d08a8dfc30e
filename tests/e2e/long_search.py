"""A search that runs for long: its rows stream in inside the yellow frame,
a new folder stops it, and closing the window during it ends the program
normally."""

import os

import harness

DEPTH = 20


class LongSearchTest(harness.VorrexTest):

    def make_fan(self):
        """Folders that lead to the next one twice, through two links: a walk
        from the first reaches the last by 2^19 paths, each holding a match.
        Returns the first folder."""
        fan = self.make_tree({"level%d/f.txt" % k: "needle %d\n" % k for k in range(DEPTH)}, "fan")
        for k in range(DEPTH - 1):
            for link in ("a", "b"):
                os.symlink("../level%d" % (k + 1), os.path.join(fan, "level%d" % k, link))
        return os.path.join(fan, "level0")

    def start_long_search(self):
        vorrex = self.start(saved_paths=self.make_fan(), saved_queries="needle")
        vorrex.wait_for_screen(
            lambda image: harness.searching(image) and harness.result_rows(image, 4) == ["header", "match"] * 2,
            "rows under headers inside the searching frame",
            seen=lambda image: "%s, searching %s" % (harness.result_rows(image, 4), harness.searching(image)))
        return vorrex

    def test_a_new_folder_stops_the_search(self):
        vorrex = self.start_long_search()
        small = self.make_tree({"s.txt": "needle\n"}, "fan/small")
        vorrex.focus()
        vorrex.key("Tab", "End", "ctrl+BackSpace")  # the path now ends in "fan/"
        vorrex.type("small")
        vorrex.wait_for_file("saved_paths.txt", small.encode())
        vorrex.wait_for_rows(["header", "match", "empty"])

    def test_closing_during_the_search_ends_with_status_0(self):
        vorrex = self.start_long_search()
        self.assertEqual(vorrex.close(), 0)


if __name__ == "__main__":
    harness.main()
