"""A tree with what a real disk holds besides plain files: a link back up
the tree, a named pipe, a link to nothing, a file over the size limit. The
search lists the plain files' matches and ends."""

import os

import harness


class OddTreeTest(harness.VorrexTest):

    def test_search_ends_with_the_plain_files_matches(self):
        tree = self.make_tree({"a.txt": "a needle\n", "sub/b.txt": "b needle\n"})
        os.symlink("..", os.path.join(tree, "sub", "loop"))
        os.symlink("missing.txt", os.path.join(tree, "gone.txt"))
        os.mkfifo(os.path.join(tree, "pipe.txt"))
        with open(os.path.join(tree, "big.txt"), "wb") as big:
            big.write(b"needle\n")
            big.truncate(20 * 1000 * 1000)  # over the default limit of 10 MB
        vorrex = self.start(saved_paths=tree, saved_queries="needle")
        vorrex.wait_for_rows(["header", "match", "header", "match", "empty"])


if __name__ == "__main__":
    harness.main()
