#include <gtest/gtest.h>

#include <string>

#include "../support/text.h"
#include "ui/status.h"

static SearchSummary finished(u64 matches, u64 files_with_matches, u64 files_searched, u64 elapsed_us) {
    SearchSummary summary = {};
    summary.state = SEARCH_FINISHED;
    summary.matches = matches;
    summary.files_with_matches = files_with_matches;
    summary.files_searched = files_searched;
    summary.elapsed_us = elapsed_us;
    return summary;
}

static SearchSummary with_skipped(SearchSummary summary, u64 binary, u64 ignored, u64 too_large, u64 unreadable) {
    summary.skipped[SKIPPED_BINARY] = binary;
    summary.skipped[SKIPPED_IGNORED] = ignored;
    summary.skipped[SKIPPED_TOO_LARGE] = too_large;
    summary.skipped[SKIPPED_UNREADABLE] = unreadable;
    return summary;
}

static SearchSummary kept(SearchSummary summary, u64 bytes) {
    summary.memory_kept = bytes;
    return summary;
}

static SearchSummary in_state(SearchSummary summary, u8 state) {
    summary.state = state;
    return summary;
}

static std::string status_of(const StatusFacts &facts) {
    StrBuf out = {};
    status_text(facts, &out);
    std::string text = text_of(out);
    strbuf_free(&out);
    return text;
}

TEST(StatusText, SaysWhatTheSearchDid) {
    const SearchSummary none = {};
    const struct {
        StatusFacts facts;
        const char *expected;
    } cases[] = {
        {{finished(12, 3, 40, 350000)}, "12 matches in 3 files \xC2\xB7 40 files searched \xC2\xB7 350 ms"},
        {{finished(1, 1, 1, 999999)}, "1 match in 1 file \xC2\xB7 1 file searched \xC2\xB7 999 ms"},
        {{finished(1234567, 1000, 2000000, 12345678)},
         "1,234,567 matches in 1,000 files \xC2\xB7 2,000,000 files searched \xC2\xB7 12.3 s"},
        {{finished(0, 0, 999, 1000000)}, "no matches \xC2\xB7 999 files searched \xC2\xB7 1.0 s"},
        {{finished(0, 0, 0, 0)}, "no matches \xC2\xB7 0 files searched \xC2\xB7 0 ms"},
        {{kept(finished(1, 1, 1, 0), 340000000)},
         "1 match in 1 file \xC2\xB7 1 file searched \xC2\xB7 0 ms \xC2\xB7 340 MB in memory"},
        // Skipped files by reason, each only when there are some.
        {{with_skipped(finished(2, 1, 5, 1000), 3, 0, 1, 0)},
         "2 matches in 1 file \xC2\xB7 5 files searched \xC2\xB7 skipped 3 binary, 1 too large \xC2\xB7 1 ms"},
        {{with_skipped(finished(0, 0, 5, 1000), 0, 1200, 0, 7)},
         "no matches \xC2\xB7 5 files searched \xC2\xB7 skipped 1,200 ignored, 7 unreadable \xC2\xB7 1 ms"},
        // While it runs: the counts so far, no time, no "no matches" yet.
        {{in_state(none, SEARCH_WAITING)}, "searching\xE2\x80\xA6"},
        {{in_state(finished(0, 0, 0, 0), SEARCH_RUNNING)}, "searching\xE2\x80\xA6"},
        {{in_state(finished(0, 0, 17, 0), SEARCH_RUNNING)}, "searching\xE2\x80\xA6 17 files searched"},
        {{in_state(with_skipped(finished(3, 2, 17, 0), 1, 0, 0, 0), SEARCH_RUNNING)},
         "searching\xE2\x80\xA6 3 matches in 2 files \xC2\xB7 17 files searched \xC2\xB7 skipped 1 binary"},
        // A path that names no folder.
        {{in_state(none, SEARCH_NO_FOLDER), 0, S("/home/u/nowhere")}, "folder not found: /home/u/nowhere"},
        {{in_state(none, SEARCH_NO_FOLDER), 2, S("/home/u/pro")}, ""}, // its completions are listed
        {{in_state(none, SEARCH_NO_FOLDER), 0, S("")}, ""},
        {{in_state(none, SEARCH_NO_QUERY), 0, S("/home")}, ""},
        // A refused pattern and a command that could not start come first.
        {{in_state(none, SEARCH_FINISHED), 0, S("/x"), S("missing closing parenthesis"), 3},
         "invalid pattern: missing closing parenthesis at offset 3"},
        {{finished(4, 1, 9, 10), 0, S("/x"), S("bad"), 0, S("subl")}, "could not start: subl"},
        {{finished(4, 1, 9, 10), 0, S("/x"), S("bad"), 0, S("subl"), true}, "could not read the clipboard"},
    };
    for (const auto &c : cases) EXPECT_EQ(status_of(c.facts), c.expected);
}

TEST(StatusText, ThousandsSeparators) {
    const struct {
        u64 value;
        const char *expected;
    } cases[] = {
        {0, "0"}, {7, "7"}, {999, "999"}, {1000, "1,000"}, {12345, "12,345"}, {100000, "100,000"},
        {1000000, "1,000,000"}, {18446744073709551615ull, "18,446,744,073,709,551,615"},
    };
    for (const auto &c : cases) {
        StrBuf out = {};
        append_count(&out, c.value);
        EXPECT_EQ(text_of(out), c.expected);
        strbuf_free(&out);
    }
}
