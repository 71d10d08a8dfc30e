// The result view over the stores of a real search of a small folder tree.
#include "ui_fixture.h"

#include "render/font.h"
#include "render/text.h"
#include "ui/results_view.h"

namespace {

const u32 BACKGROUND = 0xFF1A1A1A;
const i32 VIEW_TOP = 48; // below the two input rows

class ResultsViewTest : public UiTest {
protected:
    void search(const std::string &path, const char *query) {
        set_text(&path_field, path.c_str());
        set_text(&query_field, query);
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
    // The same texts drawn by hand at the given x positions of one row,
    // compared with the view's row.
    bool row_shows(i32 row, std::vector<std::pair<i32, std::string>> texts, std::vector<u32> colours) {
        std::vector<u32> expected(1000 * line_height, BACKGROUND);
        Canvas reference = {1000, line_height, expected.data(), expected.size() * 4};
        i32 x = 0;
        for (u64 i = 0; i < texts.size(); i++) {
            x = texts[i].first >= 0 ? texts[i].first : x;
            x += draw_text(&reference, x, text_y_offset, font_size, font_size, colours[i],
                           Str{texts[i].second.size(), texts[i].second.data()}).width;
        }
        for (i32 y = 0; y < line_height; y++) {
            for (i32 px = 0; px < 1000; px++) {
                if (pixel(px, VIEW_TOP + row * line_height + y) != expected[(u64)y * 1000 + (u64)px]) return false;
            }
        }
        return true;
    }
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
    EXPECT_TRUE(region_is(Rect{0, VIEW_TOP, 1000, 400 - VIEW_TOP}, BACKGROUND)) << "no rows, no scroll bar";

    search_running.store(1);
    draw_view();
    search_running.store(0);
    const u32 YELLOW = 0xFFFFFF00;
    EXPECT_TRUE(region_is(Rect{0, VIEW_TOP, 1000, 2}, YELLOW));
    EXPECT_TRUE(region_is(Rect{0, 398, 1000, 2}, YELLOW));
    EXPECT_TRUE(region_is(Rect{0, VIEW_TOP + 2, 2, 400 - VIEW_TOP - 4}, YELLOW));
    EXPECT_TRUE(region_is(Rect{998, VIEW_TOP + 2, 2, 400 - VIEW_TOP - 4}, YELLOW));
    EXPECT_TRUE(region_is(Rect{2, VIEW_TOP + 2, 996, 400 - VIEW_TOP - 4}, BACKGROUND));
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
        set_text(&path_field, c.path_text.c_str());
        draw_view();
        EXPECT_TRUE(row_shows(0, {{10, name}, {folder_x, c.shown}}, {0xFFFFFF00, 0xFF7F7F7F})) << c.name;
        EXPECT_TRUE(row_shows(1, {{30, ":1 "}, {-1, "one needle"}}, {0xFF00FFFF, 0xFFFFFFFF})) << c.name;
    }
}

TEST_F(ResultsViewTest, TheFirstVisibleMatchGetsItsHeader) {
    tree.file("f.txt", "x1\nx2\nx3\n");
    search(tree.root, "x");
    result_scroll.store(2); // the header and x1 scrolled away
    draw_view();
    std::string folder = tree.root.substr(tree.root.rfind('/') + 1);
    i32 name_width = draw_text(&canvas(), 0, -100, font_size, font_size, 0, S("f.txt")).width;
    EXPECT_TRUE(row_shows(0, {{10, "f.txt"}, {10 + name_width + font_size / 2, folder}}, {0xFFFFFF00, 0xFF7F7F7F}))
        << "the file's header";
    EXPECT_TRUE(row_shows(1, {{30, ":2 "}, {-1, "x2"}}, {0xFF00FFFF, 0xFFFFFFFF}));
    EXPECT_TRUE(row_shows(2, {{30, ":3 "}, {-1, "x3"}}, {0xFF00FFFF, 0xFFFFFFFF}));
}

TEST_F(ResultsViewTest, HoverAndClicksGoByRowHeightOnly) {
    tree.file("f.txt", "x1\nx2\n");
    search(tree.root, "x");
    left_click_cmd = S("left {vorx_row}");
    right_click_cmd = S("right {vorx_row}");
    i32 second_match_y = VIEW_TOP + 2 * line_height + 3;

    draw_view(995, second_match_y);
    EXPECT_TRUE(row_shows(2, {{30, ":2 "}, {-1, "x2"}}, {0xFF00FFFF, 0xFF00FF00})) << "hovered far to the right";
    EXPECT_TRUE(row_shows(1, {{30, ":1 "}, {-1, "x1"}}, {0xFF00FFFF, 0xFFFFFFFF}));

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

class ScrollBarTest : public ResultsViewTest {
protected:
    // Ten result rows (a header and nine matches) in an area 100 pixels high.
    void SetUp() override {
        ResultsViewTest::SetUp();
        std::string lines;
        for (int i = 1; i <= 9; i++) lines += "hit " + std::to_string(i) + "\n";
        tree.file("f.txt", lines);
        search(tree.root, "hit");
        set_client_height(VIEW_TOP + 100);
    }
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
};

TEST_F(ScrollBarTest, ThumbShowsProportionAndPosition) {
    draw_view();
    EXPECT_TRUE(region_is(Rect{989, VIEW_TOP, 1, 100}, 0xFF505050));
    EXPECT_EQ(thumb_rows(), std::make_pair(VIEW_TOP, VIEW_TOP + 65)) << "66 pixels for 10 rows in 100";
    EXPECT_EQ(pixel(990, VIEW_TOP + 30), 0xFFA0A0A0u);
    EXPECT_EQ(pixel(999, VIEW_TOP + 30), 0xFFA0A0A0u);
    EXPECT_EQ(pixel(991, VIEW_TOP + 30), 0xFF646464u);
    // Grip marks around the middle, 33 + y0.
    for (i32 y : {VIEW_TOP + 25, VIEW_TOP + 32, VIEW_TOP + 39}) {
        EXPECT_TRUE(region_is(Rect{994, y, 2, 2}, 0xFFC8C8C8)) << y;
    }
    EXPECT_EQ(pixel(995, VIEW_TOP + 90), 0xFF323232u) << "track below the thumb";

    result_scroll.store(2);
    draw_view();
    EXPECT_EQ(thumb_rows().first, VIEW_TOP + 20);
}

TEST_F(ScrollBarTest, ScrollingPastTheEndShowsNoRows) {
    for (int notch = 0; notch < 12; notch++) wheel(-1); // one row a notch in this window
    EXPECT_EQ(result_scroll.load(), 12);
    draw_view();
    EXPECT_TRUE(region_is(Rect{0, VIEW_TOP, 980, 100}, BACKGROUND));
    EXPECT_EQ(thumb_rows().first, -1) << "the thumb lies below the track";
    EXPECT_EQ(pixel(995, VIEW_TOP), 0xFF323232u);
}

TEST_F(ScrollBarTest, AnAreaJustFullOfRowsHasAFullThumb) {
    set_client_height(VIEW_TOP + 150);
    draw_view();
    EXPECT_EQ(thumb_rows(), std::make_pair(VIEW_TOP, VIEW_TOP + 149));
    set_client_height(VIEW_TOP + 151);
    draw_view();
    EXPECT_EQ(thumb_rows().first, -1) << "no scroll bar when everything fits";
}

} // namespace
