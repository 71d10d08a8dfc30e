"""The query row's toggles "Aa", "W" and ".*": a click or Alt+C, Alt+W, Alt+R
flips one and searches again without typing into the field; the first start
takes them from the settings, later starts from saved_toggles.txt."""

import harness

TREE = {
    "a.txt": "Needle\nneedle\nneedles\n",
    "sub/b.txt": "x NEEDLE y\n",
}
EXACT = ["header", "match", "match", "empty"]            # needle, needles
FOLDED = ["header", "match", "match", "match", "header", "match", "empty"]
FOLDED_WORDS = ["header", "match", "match", "header", "match", "empty"]
QUERY_TOP, QUERY_BOTTOM = 26, 45  # the query row's text band


def toggles(image):
    """The toggles left of the query row's save mark, left to right: (centre
    x, lit) for each run of text columns."""
    def is_text(p):
        return p not in (harness.BACKGROUND, harness.FOCUSED_ROW)
    columns = [x for x in range(700, 976)
               if any(is_text(image.pixel(x, y)) for y in range(QUERY_TOP, QUERY_BOTTOM))]
    runs = []
    for x in columns:
        if runs and x - runs[-1][-1] <= 4:
            runs[-1].append(x)
        else:
            runs.append([x])
    return [((run[0] + run[-1]) // 2,
             any(harness.is_yellow(image.pixel(x, y)) for x in run for y in range(QUERY_TOP, QUERY_BOTTOM)))
            for run in runs]


class ToggleTest(harness.VorrexTest):

    def wait_for_toggles(self, vorrex, lit):
        return vorrex.wait_for_screen(lambda image: [on for _, on in toggles(image)] == lit,
                                      "the toggles lit as %r" % lit)

    def test_clicks_and_alt_keys_flip_the_toggles_and_the_last_state_is_kept(self):
        tree = self.make_tree(TREE)
        vorrex = self.start(settings="regex yes\n", saved_paths=tree, saved_queries="ne.dle")
        # From the settings: a pattern, exact case.
        vorrex.wait_for_rows(EXACT)
        image = self.wait_for_toggles(vorrex, [False, False, True])
        case_x, word_x, _ = [x for x, _ in toggles(image)]

        vorrex.click(case_x, 35)
        vorrex.wait_for_rows(FOLDED)
        vorrex.wait_for_file("saved_toggles.txt", b"ignore_case yes\r\nwhole_word no\r\nregex yes\r\n")
        vorrex.focus()
        vorrex.key("alt+w")
        vorrex.wait_for_rows(FOLDED_WORDS)
        self.wait_for_toggles(vorrex, [True, True, True])
        # Alt+R: the query as a literal, which no file holds.
        vorrex.key("alt+r")
        vorrex.wait_for_rows(["empty"])
        vorrex.wait_for_file("saved_toggles.txt", b"ignore_case yes\r\nwhole_word yes\r\nregex no\r\n")
        vorrex.key("alt+r")
        vorrex.wait_for_rows(FOLDED_WORDS)
        vorrex.click(word_x, 35)
        vorrex.wait_for_rows(FOLDED)
        vorrex.focus()
        vorrex.key("alt+c")
        vorrex.wait_for_rows(EXACT)
        vorrex.key("alt+c")
        vorrex.wait_for_rows(FOLDED)
        # Nothing was typed into the query.
        self.assertEqual(vorrex.read("saved_queries.txt"), b"ne.dle")
        self.assertEqual(vorrex.close(), 0)

        again = self.start(app=vorrex.app)
        again.wait_for_rows(FOLDED)
        self.wait_for_toggles(again, [True, False, True])


if __name__ == "__main__":
    harness.main()
