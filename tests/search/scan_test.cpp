#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "../support/line_scans.h"
#include "../support/temp_tree.h"
#include "search/scan.h"

// The contents fed in blocks of block_size bytes, as a file is read, with
// lines kept whole up to keep_limit bytes (0: the search's own limit).
static std::vector<Found> block_scan_of(const std::string &contents, const std::string &query, u64 block_size,
                                        u64 keep_limit = 0) {
    static Arena arena = arena_create(1 << 16);
    std::vector<Found> found;
    Matcher matcher;
    MatchError error;
    MatchScratch scratch;
    if (!matcher_compile(&arena, str_view(query), MatchOptions{}, &matcher, &error) ||
        !match_scratch_create(matcher, &scratch)) {
        ADD_FAILURE() << "no matcher for " << query;
        return found;
    }
    BlockScan scan;
    block_scan_begin(&scan, keep_limit ? keep_limit : block_scan_keep_limit(matcher), true);
    std::string buffer(block_size + scan.keep_limit, '\0');
    u64 kept = 0, read = 0;
    for (;;) {
        u64 got = std::min<u64>(block_size, contents.size() - read);
        memcpy(&buffer[kept], contents.data() + read, got);
        read += got;
        bool last = got < block_size;
        Str data = {kept + got, &buffer[0]};
        u64 keep = block_scan(&scan, matcher, scratch, data, last, collect, &found);
        if (last) break;
        EXPECT_LE(keep, scan.keep_limit);
        memmove(&buffer[0], &buffer[kept + got - keep], keep);
        kept = keep;
    }
    match_scratch_free(&scratch);
    arena_reset(&arena);
    return found;
}

TEST(Scan, Cases) {
    struct Row { u64 match, line_start, line_end, row; };
    struct { std::string contents, query; std::vector<Row> rows; } cases[] = {
        {"needle", "needle", {{0, 0, 6, 1}}},                      // the whole file
        {"ab\ncd needle", "needle", {{6, 3, 12, 2}}},              // ends the file
        {"x needle needle\n", "needle", {{2, 0, 15, 1}}},          // first match of a line only
        {"1\n2\nneedle\n4\n5\n6\nneedle 7\n", "needle", {{4, 4, 10, 3}, {17, 17, 25, 7}}},
        {"a\r\nb needle\r\n", "needle", {{5, 3, 12, 2}}},          // CR is not a line break
        {std::string("ne\0dle needle", 13), "needle", {{7, 0, 13, 1}}}, // NUL bytes are plain bytes
        {std::string("a\0needle", 8), "needle", {{2, 0, 8, 1}}},
        {"nee", "needle", {}},                                      // shorter than the query
        {"", "x", {}},
        {"abc", "", {}},                                            // an empty query finds nothing
        {"Needle", "needle", {}},                                   // case-sensitive
        {"a\nb\nc", "\nb\n", {{1, 0, 1, 1}}},                       // a line feed inside the query
        {"caf\xc3\xa9 \xe9t\xe9", "\xe9t", {{6, 0, 9, 1}}},       // UTF-8 and Latin-1 bytes
    };
    for (auto &c : cases) {
        std::vector<Found> expected;
        for (Row r : c.rows) expected.push_back(Found{r.match, r.line_start, c.contents.substr(r.line_start, r.line_end - r.line_start), r.row});
        EXPECT_EQ(fast_scan(c.contents, c.query), expected) << c.contents;
        EXPECT_EQ(plain_scan(c.contents, c.query), expected) << c.contents;
    }
}

TEST(Scan, AgreesWithThePlainScanOnRandomText) {
    std::mt19937 random(12345);
    const char alphabet[] = {'a', 'b', 'e', ' ', '\n', '\n', '\r', '\t', '\0', 'z'};
    auto text = [&](u64 length) {
        std::string s;
        for (u64 i = 0; i < length; i++) s += alphabet[random() % sizeof(alphabet)];
        return s;
    };
    for (int round = 0; round < 4000; round++) {
        // Some texts are long enough for the line counting's wide blocks.
        std::string contents = text(round % 100 == 0 ? 20000 + random() % 5000 : random() % 200);
        std::string query = text(1 + random() % 4);
        ASSERT_EQ(fast_scan(contents, query), plain_scan(contents, query))
            << "round " << round << " query size " << query.size();
    }
}

// Wide alphabets make candidates sparse, so the scan skips far ahead; the
// queries are taken from the text so that they are found.
TEST(Scan, AgreesWithThePlainScanOnSparseCandidates) {
    std::mt19937 random(99);
    for (int round = 0; round < 2000; round++) {
        std::string contents;
        u64 length = 1 + random() % 3000;
        for (u64 i = 0; i < length; i++) contents += random() % 8 == 0 ? '\n' : (char)(random() % 256);
        u64 at = random() % length, size = 1 + random() % 6;
        std::string query = contents.substr(at, size);
        ASSERT_EQ(fast_scan(contents, query), plain_scan(contents, query)) << "round " << round;
    }
}

// Blocks of any size give the rows of the whole contents: lines and matches
// that cross a block's end, lines longer than a block, than a row's text or
// than the lines kept whole, a CR LF pair split in two, queries longer than
// a block.
TEST(BlockScan, RowsOfTheWholeContentsWhateverTheBlocks) {
    std::string long_line = std::string(300, 'x') + "needle" + std::string(200, 'y') + "needle\n";
    std::string longer = "\t " + std::string(1000, 'a') + "needle" + std::string(3000, 'b');
    struct { std::string contents, query; } cases[] = {
        {"one needle\ntwo\r\nthree needle\r\nneedle", "needle"},
        {"needle", "needle"},
        {"\n\n\nneedle\n\n", "needle"},
        {long_line + long_line + "short needle\n", "needle"},
        {longer + "\nneedle after\n" + longer, "needle"},
        {std::string(399, 'c') + "\nneedle", "needle"},
        {std::string(400, 'c') + "needle\n" + std::string(401, 'd') + "needle", "needle"},
        {"ab\r\ncd\r\nab\r\n", "\r"},
        {std::string(100, 'q'), std::string(50, 'q')},
        {"abcabcabd" + std::string(20, 'z') + "abcabd", "abcabd"},
    };
    for (auto &c : cases) {
        std::vector<Found> whole = fast_scan(c.contents, c.query);
        ASSERT_EQ(whole, plain_scan(c.contents, c.query)) << c.contents.substr(0, 40);
        for (u64 keep_limit : {0, 400, 1000}) {
            for (u64 block : {1, 2, 3, 5, 7, 16, 64, 399, 400, 401, 1000, 1 << 16}) {
                ASSERT_EQ(block_scan_of(c.contents, c.query, block, keep_limit), whole)
                    << "block " << block << " keep " << keep_limit << ": " << c.contents.substr(0, 40);
            }
        }
    }
}

TEST(BlockScan, AgreesWithTheWholeScanOnRandomText) {
    std::mt19937 random(777);
    const char alphabet[] = {'a', 'b', ' ', '\r', '\t', 'z', '\n'}; // queries hold no line feed
    for (int round = 0; round < 3000; round++) {
        std::string contents;
        u64 length = random() % (round % 50 == 0 ? 5000 : 600);
        // Few line feeds in some rounds, so lines outgrow the blocks.
        u64 feed_rarity = 1 + random() % 400;
        for (u64 i = 0; i < length; i++) contents += random() % feed_rarity == 0 ? '\n' : alphabet[random() % sizeof(alphabet)];
        std::string query;
        for (u64 i = 1 + random() % 5; i > 0; i--) query += alphabet[random() % (sizeof(alphabet) - 1)];
        u64 block = 1 + random() % 700, keep_limit = random() % 2 ? 0 : 400 + random() % 300;
        ASSERT_EQ(block_scan_of(contents, query, block, keep_limit), fast_scan(contents, query))
            << "round " << round << " block " << block << " keep " << keep_limit;
    }
}

// The text a row shows for a line, written as the stores and the command
// line write it.
static std::string row_text(Str line, u64 from, bool as_printed, u64 *dropped) {
    char text[ROW_TEXT_LIMIT];
    return std::string(text, row_text_write(text, line, from, as_printed, dropped));
}

TEST(RowText, TrimmedShortenedAndTabsTurnedIntoSpaces) {
    struct { std::string line, text; } cases[] = {
        {"\tfoo\tbar  ", "foo bar"},
        {"text\r", "text"},
        {" \t\r ", ""},
        {"", ""},
        {std::string(1000, 'x'), std::string(400, 'x')},
        {std::string(398, 'x') + "  yz", std::string(398, 'x')}, // cut at 400, then trimmed
        {std::string("  a\0b ", 6), std::string("a\0b", 3)},
    };
    for (auto &c : cases) EXPECT_EQ(row_text(str_view(c.line), 0, true, nullptr), c.text);
}

// The interface's rows keep their tabs and show a match that ends past
// the first 400 bytes from shortly before it; both cuts keep characters
// whole.
TEST(RowText, AroundAFarMatchWithTabsKept) {
    std::string far = std::string(600, 'x') + "needle" + std::string(600, 'y');
    std::string wide = std::string(399, 'x') + "\xC3\xA9" "needle";  // é across byte 400
    std::string cjk = std::string(500, 'a') + "\xE4\xB8\xAD\xE4\xB8\xAD" + std::string(18, 'b') + "needle";
    struct { std::string line; u64 match, size; std::string text; } cases[] = {
        {"\tfoo\tbar  ", 4, 3, "foo\tbar"},
        {std::string(394, 'x') + "needle" + std::string(100, 'z'), 394, 6, std::string(394, 'x') + "needle"},
        {far, 600, 6, std::string(20, 'x') + "needle" + std::string(374, 'y')},
        {wide, 401, 6, std::string(18, 'x') + "\xC3\xA9" "needle"},
        {cjk, 524, 6, "\xE4\xB8\xAD" + std::string(18, 'b') + "needle"},
        {std::string(399, 'x') + "\xC3\xA9z", 0, 1, std::string(399, 'x')}, // é would end past 400
    };
    for (auto &c : cases) {
        Str line = str_view(c.line);
        u64 from = row_window_start(line, c.match, c.match + c.size), dropped;
        std::string text = row_text(line, from, false, &dropped);
        EXPECT_EQ(text, c.text) << c.line.substr(0, 40);
        u32 start, shown;
        row_match_span(dropped, text.size(), c.match, c.size, &start, &shown);
        if (c.size == 6) {
            EXPECT_EQ(text.substr(start, shown), "needle");
        }
    }
}

TEST(RowText, TheMatchsPlaceInTheRowsText) {
    struct { std::string line; u64 match, size; u32 start, shown; } cases[] = {
        {"\t  foo bar", 7, 3, 4, 3},                // after the dropped blanks
        {"  foo", 0, 4, 0, 2},                       // starting in the dropped blanks
        {"foo  ", 3, 2, 3, 0},                       // in the trimmed end
        {std::string(500, 'x'), 398, 5, 398, 2},     // cut at the row's end
        {std::string(500, 'x'), 450, 3, 400, 0},     // beyond it
        {"x", 1, 0, 1, 0},                           // an empty match at the end
    };
    for (auto &c : cases) {
        u64 dropped;
        std::string text = row_text(str_view(c.line), 0, true, &dropped);
        u32 start, shown;
        row_match_span(dropped, text.size(), c.match, c.size, &start, &shown);
        EXPECT_EQ(start, c.start) << c.line;
        EXPECT_EQ(shown, c.shown) << c.line;
    }
}
