// The result view over the stores of a real search of a small folder tree.
#include "ui_fixture.h"

#include "render/font.h"
#include "render/text.h"
#include "ui/results_view.h"
#include "ui/status.h"

namespace {

const u32 BACKGROUND = 0xFF1A1A1A;
const i32 VIEW_TOP = 48; // below the two input rows
const u32 MATCH_BACKGROUND = 0xFF6A5314;
const i32 STATUS_HEIGHT = 15 + 4; // a row and 4 pixels, with a separator above
const i32 VIEW_BOTTOM = 400 - STATUS_HEIGHT - 1;

class ResultsViewTest : public UiTest {
protected:
    void search(const std::string &path, const char *query) {
        set_text(&path_field, path.c_str());
        set_text(&query_field, query);
        strbuf_set(&searched_path, str_of(path_field));
        search_run_now(str_of(path_field), str_of(query_field), SearchOptions{});
    }
    // One frame of the view; returns the layout as the view left it.
    RowLayout draw_view(i32 mouse_x = -1, i32 mouse_y = -1, bool click_taken = false) {
        clear_canvas();
        RowLayout row = layout(mouse_x, mouse_y);
        row.y = VIEW_TOP;
        row.click_consumed = click_taken;
        results_begin_read();
        draw_result_view(&row);
        results_end_read();
        return row;
    }
    bool region_is(Rect area, u32 colour) {
        for (i32 y = area.y; y < area.y + area.h; y++) {
            for (i32 x = area.x; x < area.x + area.w; x++) {
                if (pixel(x, y) != colour) return false;
            }
        }
        return true;
    }
    // The same texts drawn by hand at the given x positions of one row (-1:
    // after the text before), each on its background where it has one
    // (0: none), compared with the view's row.
    bool row_shows(i32 row, std::vector<std::pair<i32, std::string>> texts, std::vector<u32> colours,
                   std::vector<u32> backgrounds = {}) {
        std::vector<u32> expected(1000 * line_height, BACKGROUND);
        Canvas reference = {1000, line_height, expected.data(), expected.size() * 4};
        // Backgrounds first: the glyphs beside them may reach into them.
        u32 flags = TEXT_CONTROL_PICTURES | TEXT_TAB_STOPS;
        for (bool glyphs : {false, true}) {
            i32 x = 0;
            for (u64 i = 0; i < texts.size(); i++) {
                x = texts[i].first >= 0 ? texts[i].first : x;
                Str text = str_view(texts[i].second);
                i32 width = measure_text(font_size, font_size, text, flags).width;
                if (glyphs) draw_text(&reference, x, text_y_offset, font_size, font_size, colours[i], text, flags);
                else if (i < backgrounds.size() && backgrounds[i])
                    fill_rect(&reference, canvas_bounds(reference), Rect{x, 0, width, line_height}, backgrounds[i]);
                x += width;
            }
        }
        for (i32 y = 0; y < line_height; y++) {
            for (i32 px = 0; px < 980; px++) {
                if (pixel(px, VIEW_TOP + row * line_height + y) != expected[(u64)y * 1000 + (u64)px]) return false;
            }
        }
        return true;
    }
    i32 label_width(const char *text) { return measure_text(font_size, font_size, str_from_cstr(text)).width; }
    // A frame in which the buttons went down, with the mouse at (x, y).
    RowLayout click_frame(std::vector<u16> buttons, i32 x, i32 y, bool click_taken = false) {
        next_frame();
        for (u16 b : buttons) button(b, OS_STATE_PRESSED, x, y);
        RowLayout row = draw_view(x, y, click_taken);
        for (u16 b : buttons) button(b, OS_STATE_RELEASED, x, y);
        return row;
    }

    TempTree tree;
};

TEST_F(ResultsViewTest, NothingButTheFrameWithoutRows) {
    search(tree.root, "absent");
    draw_view();
    EXPECT_TRUE(region_is(Rect{0, VIEW_TOP, 1000, VIEW_BOTTOM - VIEW_TOP}, BACKGROUND)) << "no rows, no scroll bar";

    // The frame ends above the status line's separator.
    search_running.store(1);
    draw_view();
    search_running.store(0);
    const u32 YELLOW = 0xFFFFFF00;
    i32 inner = VIEW_BOTTOM - VIEW_TOP - 4;
    EXPECT_TRUE(region_is(Rect{0, VIEW_TOP, 1000, 2}, YELLOW));
    EXPECT_TRUE(region_is(Rect{0, VIEW_BOTTOM - 2, 1000, 2}, YELLOW));
    EXPECT_TRUE(region_is(Rect{0, VIEW_TOP + 2, 2, inner}, YELLOW));
    EXPECT_TRUE(region_is(Rect{998, VIEW_TOP + 2, 2, inner}, YELLOW));
    EXPECT_TRUE(region_is(Rect{2, VIEW_TOP + 2, 996, inner}, BACKGROUND));
    EXPECT_TRUE(region_is(Rect{0, VIEW_BOTTOM, 1000, 1}, 0xFF505050)) << "the status line's separator";
}

TEST_F(ResultsViewTest, CompletionsAreListedMatchesFirst) {
    tree.folder("projects");
    tree.folder("alpha");
    tree.folder("pro");
    search(tree.root + "/pr", "");
    draw_view();
    results_begin_read();
    ASSERT_EQ(completion_match_count(), 2u);
    ASSERT_EQ(completion_other_count(), 1u);
    std::vector<std::string> matches = {text_of(completion_match(0)), text_of(completion_match(1))};
    results_end_read();
    EXPECT_TRUE(row_shows(0, {{10, matches[0]}}, {0xFF00FFFF}));
    EXPECT_TRUE(row_shows(1, {{10, matches[1]}}, {0xFF00FFFF}));
    EXPECT_TRUE(row_shows(2, {{10, "alpha"}}, {0xFF7F7F7F}));
    EXPECT_TRUE(region_is(Rect{0, VIEW_TOP + 3 * line_height, 1000, line_height}, BACKGROUND));
    EXPECT_EQ(ui_record.commands.size(), 0u);
}

TEST_F(ResultsViewTest, HeadersShowTheFolderBelowTheSearchedOne) {
    tree.file("proj/src/a.txt", "one needle\n");
    std::string parent = tree.root + "/";
    search(tree.root + "/proj", "needle");
    const std::string name = "a.txt";
    i32 name_width = draw_text(&canvas(), 0, -100, font_size, font_size, 0, str_view(name)).width;
    i32 folder_x = 10 + name_width + font_size / 2;
    const struct {
        const char *name;
        bool full_paths;
        std::string path_text;
        std::string shown;
    } cases[] = {
        {"shortened", false, tree.root + "/proj", "proj/src"},
        {"shortened, trailing slash", false, tree.root + "/proj//", "proj/src"},
        {"full paths", true, tree.root + "/proj", parent + "proj/src"},
        {"path without a slash", false, "proj", parent + "proj/src"},
    };
    for (const auto &c : cases) {
        show_full_paths = c.full_paths;
        strbuf_set(&searched_path, str_view(c.path_text));
        draw_view();
        EXPECT_TRUE(row_shows(0, {{10, name}, {folder_x, c.shown}}, {0xFFFFFF00, 0xFF7F7F7F})) << c.name;
        EXPECT_TRUE(row_shows(1, {{30, ":1 "}, {-1, "one "}, {-1, "needle"}}, {0xFF00FFFF, 0xFFFFFFFF, 0xFFFFFFFF},
                              {0, 0, MATCH_BACKGROUND})) << c.name;
    }
}

TEST_F(ResultsViewTest, TheFirstVisibleMatchGetsItsHeader) {
    tree.file("f.txt", "x1\nx2\nx3\nx4\nx5\n");
    search(tree.root, "x");
    set_client_height(VIEW_TOP + 3 * line_height + STATUS_HEIGHT + 1); // three rows in view
    result_scroll.store(2); // the header and x1 scrolled away
    draw_view();
    std::string folder = tree.root.substr(tree.root.rfind('/') + 1);
    i32 name_width = draw_text(&canvas(), 0, -100, font_size, font_size, 0, S("f.txt")).width;
    EXPECT_TRUE(row_shows(0, {{10, "f.txt"}, {10 + name_width + font_size / 2, folder}}, {0xFFFFFF00, 0xFF7F7F7F}))
        << "the file's header";
    EXPECT_TRUE(row_shows(1, {{30, ":2 "}, {-1, "x"}, {-1, "2"}}, {0xFF00FFFF, 0xFFFFFFFF, 0xFFFFFFFF},
                          {0, MATCH_BACKGROUND}));
    EXPECT_TRUE(row_shows(2, {{30, ":3 "}, {-1, "x"}, {-1, "3"}}, {0xFF00FFFF, 0xFFFFFFFF, 0xFFFFFFFF},
                          {0, MATCH_BACKGROUND}));
}

// Match rows: numbers right-aligned in their file's group, tabs and
// control bytes by the row rules, the match on its background, and far
// matches after a dim ellipsis.
TEST_F(ResultsViewTest, MatchRowsShowTheirMatchWhereverItLies) {
    std::string lines = "a\tb\x1B needle\n";
    lines += std::string(300, 'x') + "needle\n";         // right of the window
    lines += std::string(600, 'y') + "needle tail\n";    // past the stored 400 bytes
    for (int i = 4; i < 10; i++) lines += "\n";
    lines += "needle 10\n";
    tree.file("f.txt", lines);
    search(tree.root, "needle");
    draw_view();
    const u32 CYAN = 0xFF00FFFF, WHITE = 0xFFFFFFFF, DIM = 0x7FFFFFFF;
    i32 digit = label_width("0");
    EXPECT_TRUE(row_shows(1, {{30 + digit, ":1 "}, {-1, "a\tb\x1B "}, {-1, "needle"}}, {CYAN, WHITE, WHITE},
                          {0, 0, MATCH_BACKGROUND}))
        << "one-digit numbers stand right-aligned with the group's ten";
    EXPECT_TRUE(row_shows(2, {{30 + digit, ":2 "}, {-1, "\xE2\x80\xA6"}, {-1, std::string(8, 'x')}, {-1, "needle"}},
                          {CYAN, DIM, WHITE, WHITE}, {0, 0, 0, MATCH_BACKGROUND}))
        << "a match right of the window: shown from eight characters before it";
    EXPECT_TRUE(row_shows(3, {{30 + digit, ":3 "}, {-1, "\xE2\x80\xA6"}, {-1, std::string(20, 'y')}, {-1, "needle"},
                              {-1, " tail"}},
                          {CYAN, DIM, WHITE, WHITE, WHITE}, {0, 0, 0, MATCH_BACKGROUND}))
        << "the stored text begins shortly before a match past byte 400";
    EXPECT_TRUE(row_shows(4, {{30, ":10 "}, {-1, "needle"}, {-1, " 10"}}, {CYAN, WHITE, WHITE}, {0, MATCH_BACKGROUND}));
}

TEST_F(ResultsViewTest, HoverAndClicksGoByRowHeightOnly) {
    tree.file("f.txt", "x1\nx2\n");
    search(tree.root, "x");
    left_click_cmd = S("left {vorx_row}");
    right_click_cmd = S("right {vorx_row}");
    i32 second_match_y = VIEW_TOP + 2 * line_height + 3;

    draw_view(995, second_match_y);
    EXPECT_TRUE(row_shows(2, {{30, ":2 "}, {-1, "x"}, {-1, "2"}}, {0xFF00FFFF, 0xFF00FF00, 0xFF00FF00},
                          {0, MATCH_BACKGROUND})) << "hovered far to the right";
    EXPECT_TRUE(row_shows(1, {{30, ":1 "}, {-1, "x"}, {-1, "1"}}, {0xFF00FFFF, 0xFFFFFFFF, 0xFFFFFFFF},
                          {0, MATCH_BACKGROUND}));

    RowLayout row = click_frame({OS_KEY_MOUSE_LEFT, OS_KEY_MOUSE_RIGHT}, 500, second_match_y);
    EXPECT_TRUE(row.click_consumed);
    ASSERT_EQ(ui_record.commands.size(), 1u) << "left and right in one frame run the left command only";
    EXPECT_EQ(ui_record.commands[0], "left {vorx_row}");
    EXPECT_EQ(ui_record.command_rows[0], 2u);

    click_frame({OS_KEY_MOUSE_RIGHT}, 500, second_match_y);
    ASSERT_EQ(ui_record.commands.size(), 2u);
    EXPECT_EQ(ui_record.commands[1], "right {vorx_row}");

    click_frame({OS_KEY_MOUSE_LEFT}, 500, second_match_y, true);
    click_frame({OS_KEY_MOUSE_LEFT}, 500, VIEW_TOP + 3); // on the header
    EXPECT_EQ(ui_record.commands.size(), 2u) << "a click taken by a field, or on a header, runs nothing";
}

// The status line: light grey words from x 10 on the row below the rows,
// cut with "…" when they do not fit.
TEST_F(ResultsViewTest, TheStatusLineSaysWhatTheSearchDidAndFitsItsRow) {
    const i32 STATUS_TEXT_TOP = VIEW_BOTTOM + 1 + 2;
    auto status_row_shows = [&](const std::string &words) {
        std::vector<u32> expected(1000 * line_height, BACKGROUND);
        Canvas reference = {1000, line_height, expected.data(), expected.size() * 4};
        draw_text(&reference, 10, text_y_offset, font_size, font_size, 0xFFC0C0C0, str_view(words));
        for (i32 y = 0; y < line_height; y++) {
            for (i32 x = 0; x < 1000; x++) {
                if (pixel(x, STATUS_TEXT_TOP + y) != expected[(u64)y * 1000 + (u64)x]) return false;
            }
        }
        return true;
    };
    tree.file("f.txt", "one needle\n");
    search(tree.root, "absent");
    draw_view();
    EXPECT_FALSE(status_row_shows("")) << "something is said";
    results_begin_read();
    SearchSummary summary = result_summary();
    results_end_read();
    StrBuf words = {};
    status_text(StatusFacts{summary}, &words);
    EXPECT_EQ(text_of(words).substr(0, 10), "no matches");
    EXPECT_TRUE(status_row_shows(text_of(words)));
    strbuf_free(&words);

    std::string folder = tree.root + "/" + std::string(300, 'd');
    search(folder, "needle");
    draw_view();
    EXPECT_FALSE(status_row_shows("folder not found: " + folder)) << "too long for the row";
    // The longest start of the words that fits 980 pixels with the ellipsis.
    const std::string ELLIPSIS = "\xE2\x80\xA6";
    std::string words_shown = "folder not found: " + folder;
    while (measure_text(font_size, font_size, str_view(words_shown + ELLIPSIS)).width > 980) words_shown.pop_back();
    EXPECT_TRUE(status_row_shows(words_shown + ELLIPSIS));
}

class ScrollBarTest : public ResultsViewTest {
protected:
    // Ten result rows (a header and nine matches) in an area 100 pixels high:
    // six rows in view.
    void SetUp() override {
        ResultsViewTest::SetUp();
        show_lines(9);
        area(100);
    }
    void show_lines(int count) {
        std::string lines;
        for (int i = 1; i <= count; i++) lines += "hit " + std::to_string(i) + "\n";
        tree.file("f.txt", lines);
        search(tree.root, "hit");
    }
    void area(i32 height) { set_client_height(VIEW_TOP + height + STATUS_HEIGHT + 1); }
    // The thumb's outline: its top and bottom rows in the track.
    std::pair<i32, i32> thumb_rows() {
        i32 first = -1, last = -1;
        for (i32 y = VIEW_TOP; y < canvas().height; y++) {
            if (pixel(995, y) == 0xFFA0A0A0u) {
                if (first < 0) first = y;
                last = y;
            }
        }
        return {first, last};
    }
    void press_at(i32 x, i32 y) {
        next_frame();
        button(OS_KEY_MOUSE_LEFT, OS_STATE_PRESSED, x, y);
        draw_view(x, y);
    }
    void drag_to(i32 x, i32 y) {
        next_frame();
        move_mouse(x, y);
        draw_view(x, y);
    }
    void release_at(i32 x, i32 y) {
        next_frame();
        button(OS_KEY_MOUSE_LEFT, OS_STATE_RELEASED, x, y);
        draw_view(x, y);
    }
};

TEST_F(ScrollBarTest, ThumbShowsProportionAndPosition) {
    draw_view();
    EXPECT_TRUE(region_is(Rect{989, VIEW_TOP, 1, 100}, 0xFF505050));
    EXPECT_EQ(thumb_rows(), std::make_pair(VIEW_TOP, VIEW_TOP + 59)) << "60 pixels: 6 of 10 rows in view";
    EXPECT_EQ(pixel(990, VIEW_TOP + 30), 0xFFA0A0A0u);
    EXPECT_EQ(pixel(999, VIEW_TOP + 30), 0xFFA0A0A0u);
    EXPECT_EQ(pixel(991, VIEW_TOP + 30), 0xFF646464u);
    for (i32 y : {VIEW_TOP + 22, VIEW_TOP + 29, VIEW_TOP + 36}) {
        EXPECT_TRUE(region_is(Rect{994, y, 2, 2}, 0xFFC8C8C8)) << y; // grip marks around the middle
    }
    EXPECT_EQ(pixel(995, VIEW_TOP + 90), 0xFF323232u) << "track below the thumb";

    // The last first row is 5 (row 4 is a match and would bring its header):
    // the thumb's 40 pixels of travel in five steps.
    result_scroll.store(2);
    draw_view();
    EXPECT_EQ(thumb_rows().first, VIEW_TOP + 16);
    result_scroll.store(5);
    draw_view();
    EXPECT_EQ(thumb_rows(), std::make_pair(VIEW_TOP + 40, VIEW_TOP + 99)) << "at the bottom of the track";
}

TEST_F(ScrollBarTest, ScrollingStopsWithTheLastRowAtTheBottom) {
    draw_view();
    for (int notch = 0; notch < 10; notch++) wheel(-1); // one row a notch in this window
    EXPECT_EQ(result_scroll.load(), 5);
    draw_view();
    EXPECT_TRUE(row_shows(5, {{30, ":9 "}, {-1, "hit"}, {-1, " 9"}}, {0xFF00FFFF, 0xFFFFFFFF, 0xFFFFFFFF},
                          {0, MATCH_BACKGROUND})) << "the last row at the bottom";
    EXPECT_TRUE(row_shows(1, {{30, ":5 "}, {-1, "hit"}, {-1, " 5"}}, {0xFF00FFFF, 0xFFFFFFFF, 0xFFFFFFFF},
                          {0, MATCH_BACKGROUND}));

    // A window grown taller scrolls back so that no room is left empty.
    area(130);
    draw_view();
    EXPECT_EQ(result_scroll.load(), 3);
}

TEST_F(ScrollBarTest, AListThatFitsHasNoBar) {
    area(150); // ten rows
    draw_view();
    EXPECT_EQ(thumb_rows().first, -1) << "no scroll bar when everything fits";
    area(149);
    draw_view();
    EXPECT_EQ(thumb_rows(), std::make_pair(VIEW_TOP, VIEW_TOP + 133)) << "nine of ten rows";
}

TEST_F(ScrollBarTest, TheThumbIsNeverShorterThanTwentyPixels) {
    show_lines(999);
    result_scroll.store(1000000);
    draw_view();
    std::pair<i32, i32> thumb = thumb_rows();
    EXPECT_EQ(thumb.second - thumb.first + 1, 20);
    EXPECT_EQ(thumb.second, VIEW_TOP + 99) << "its grip inside the track";
    for (i32 y = VIEW_TOP + 100; y < canvas().height; y++) EXPECT_NE(pixel(995, y), 0xFFC8C8C8u) << y;
}

TEST_F(ScrollBarTest, DraggingTheThumbAndClickingTheTrack) {
    show_lines(99); // 100 rows, six in view: a thumb of 20 pixels
    // Grab the thumb at its middle and drag it to the bottom: the last row
    // is at the bottom; dragged further, it stays there.
    press_at(995, VIEW_TOP + 10);
    drag_to(995, VIEW_TOP + 50);
    i64 halfway = result_scroll.load();
    EXPECT_NEAR(halfway, 47, 2);
    drag_to(995, VIEW_TOP + 300);
    i64 last = result_scroll.load();
    EXPECT_TRUE(row_shows(5, {{30, ":99 "}, {-1, "hit"}, {-1, " 99"}}, {0xFF00FFFF, 0xFFFFFFFF, 0xFFFFFFFF},
                          {0, MATCH_BACKGROUND}));
    release_at(995, VIEW_TOP + 300);
    drag_to(995, VIEW_TOP);
    EXPECT_EQ(result_scroll.load(), last) << "released, the thumb stays";
    EXPECT_TRUE(ui_record.commands.empty()) << "a press on the bar is no click on a row";

    // The track above the thumb moves a page up, below it a page down.
    press_at(995, VIEW_TOP + 5);
    release_at(995, VIEW_TOP + 5);
    EXPECT_EQ(result_scroll.load(), last - 5);
    result_scroll.store(0);
    press_at(995, VIEW_TOP + 90);
    release_at(995, VIEW_TOP + 90);
    EXPECT_EQ(result_scroll.load(), 5);
}

} // namespace
