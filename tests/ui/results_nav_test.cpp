// Keys, clicks and drops on the result list: the current row, its commands,
// the focus between the list and the fields.
#include "ui_fixture.h"

#include "ui/results_nav.h"
#include "ui/results_view.h"
#include "ui/status.h"

namespace {

const i32 VIEW_TOP = 48;

class ResultsNavTest : public UiTest {
protected:
    // a.txt with a1..a3, then z/b.txt with b1..b3: rows 0 and 4 are headers.
    void SetUp() override {
        UiTest::SetUp();
        tree.file("a.txt", "hit a1\nhit a2\nhit a3\n");
        tree.file("z/b.txt", "hit b1\nhit b2\nhit b3\n");
        ui_settings.left_click_cmd = S("left {vorx_file_name} {vorx_row}");
        ui_settings.right_click_cmd = S("right {vorx_file_name} {vorx_row}");
        search();
    }
    void search() {
        set_text(&path_field, tree.root.c_str());
        strbuf_set(&searched_path, str_of(path_field));
        search_run_now(str_of(path_field), S("hit"), SearchOptions{});
        focus(&query_field, 3, 3);
        set_text(&query_field, "hit");
    }
    // Rows in view at the last frame: here set by hand.
    void rows_in_view(i32 rows) { results_nav.rows_visible = rows; }
    void keys(std::vector<u16> codes, std::vector<u16> modifiers = {}) {
        for (u16 code : codes) stroke(code, modifiers);
    }
    std::string current() {
        if (results_nav.current < 0) return "none";
        results_begin_read();
        const ResultLine *line = result_line((u64)results_nav.current);
        std::string text = text_of(line->text);
        results_end_read();
        return text;
    }
    RowLayout draw_view(i32 mouse_x = -1, i32 mouse_y = -1) {
        RowLayout row = layout(mouse_x, mouse_y);
        row.y = VIEW_TOP;
        results_begin_read();
        draw_result_view(&row);
        results_end_read();
        return row;
    }
    TempTree tree;
};

TEST_F(ResultsNavTest, KeysMoveTheCurrentMatchAndSkipHeaders) {
    const u16 DOWN = OS_KEY_DOWN, UP = OS_KEY_UP, PAGE_DOWN = OS_KEY_PAGE_DOWN, PAGE_UP = OS_KEY_PAGE_UP;
    const struct {
        std::vector<u16> keys;
        std::vector<u16> modifiers;
        const char *current;
    } cases[] = {
        {{DOWN}, {}, "hit a1"},                   // from the query field to the first match
        {{DOWN, DOWN}, {}, "hit a2"},
        {{DOWN, DOWN, DOWN, DOWN}, {}, "hit b1"}, // over b.txt's header
        {{DOWN, DOWN, DOWN, DOWN, DOWN, DOWN, DOWN, DOWN}, {}, "hit b3"}, // stays at the last
        {{DOWN, DOWN, DOWN, DOWN, UP}, {}, "hit a3"},
        {{DOWN, PAGE_DOWN}, {}, "hit b1"},        // a page of three rows: a1 + 3 = b.txt's header, then b1
        {{DOWN, PAGE_DOWN, PAGE_DOWN, PAGE_DOWN}, {}, "hit b3"},
        {{DOWN, PAGE_DOWN, PAGE_DOWN, PAGE_UP}, {}, "hit a3"}, // b3 - 3 = the header, then back to a3
        {{DOWN, PAGE_UP}, {}, "hit a1"},
    };
    for (const auto &c : cases) {
        reset();
        search();
        rows_in_view(4);
        keys(c.keys, c.modifiers);
        EXPECT_TRUE(results_nav.focused);
        EXPECT_EQ(focused_field, nullptr);
        EXPECT_EQ(current(), c.current) << c.keys.size() << " keys";
    }

    reset();
    search();
    keys({DOWN});
    press(OS_KEY_CONTROL);
    keys({OS_KEY_END});
    EXPECT_EQ(current(), "hit b3");
    keys({OS_KEY_HOME});
    release(OS_KEY_CONTROL);
    EXPECT_EQ(current(), "hit a1");
    keys({OS_KEY_END}); // without Control: nothing
    EXPECT_EQ(current(), "hit a1");
}

TEST_F(ResultsNavTest, UpFromTheFirstMatchEscapeAndTypingReturnToTheQuery) {
    stroke(OS_KEY_DOWN);
    stroke(OS_KEY_UP);
    EXPECT_FALSE(results_nav.focused);
    EXPECT_EQ(focused_field, &query_field);

    stroke(OS_KEY_DOWN);
    stroke(OS_KEY_ESCAPE);
    EXPECT_EQ(focused_field, &query_field);
    EXPECT_TRUE(ui_record.opened.empty()) << "Escape in the results opens nothing";
    EXPECT_EQ(text_of(query_field), "hit");

    stroke(OS_KEY_DOWN);
    type("s");
    EXPECT_EQ(focused_field, &query_field);
    EXPECT_EQ(text_of(query_field), "hits") << "typed at the end of the query";
    EXPECT_EQ(search_requested.load(), 1);
    EXPECT_EQ(results_nav.current, -1) << "a new search has no current row";
}

TEST_F(ResultsNavTest, EnterRunsTheCurrentRowsCommands) {
    keys({OS_KEY_DOWN, OS_KEY_DOWN});
    stroke(OS_KEY_ENTER);
    stroke(OS_KEY_ENTER, {OS_KEY_SHIFT});
    key(OS_KEY_ENTER, OS_STATE_PRESSED);
    key(OS_KEY_ENTER, OS_STATE_REPEAT); // a held Enter runs it once
    release(OS_KEY_ENTER);
    EXPECT_EQ(ui_record.commands,
              (std::vector<std::string>{"left {vorx_file_name} {vorx_row}", "right {vorx_file_name} {vorx_row}",
                                        "left {vorx_file_name} {vorx_row}"}));
    EXPECT_EQ(ui_record.command_rows, (std::vector<u32>{2, 2, 2}));

    // In a field Enter stays the field's: no command runs.
    focus(&query_field, 0, 0);
    stroke(OS_KEY_ENTER);
    EXPECT_EQ(ui_record.commands.size(), 3u);
}

TEST_F(ResultsNavTest, TheViewFollowsTheCurrentRow) {
    rows_in_view(3);
    keys({OS_KEY_DOWN});
    EXPECT_EQ(result_scroll.load(), 0);
    keys({OS_KEY_DOWN, OS_KEY_DOWN}); // a3: rows 0 to 3 do not fit in three
    EXPECT_EQ(result_scroll.load(), 2) << "a2 (with its header drawn above) and a3";
    keys({OS_KEY_DOWN, OS_KEY_DOWN, OS_KEY_DOWN}); // b3, the last row, at the bottom
    EXPECT_EQ(result_scroll.load(), 6);
    press(OS_KEY_CONTROL);
    keys({OS_KEY_HOME});
    release(OS_KEY_CONTROL);
    EXPECT_EQ(result_scroll.load(), 1);

    // From a field, Control with End and Home scroll and move no focus.
    focus(&query_field, 0, 0);
    results_nav.focused = false;
    press(OS_KEY_CONTROL);
    keys({OS_KEY_END});
    EXPECT_EQ(result_scroll.load(), 6);
    keys({OS_KEY_HOME});
    release(OS_KEY_CONTROL);
    EXPECT_EQ(result_scroll.load(), 0);
    EXPECT_EQ(focused_field, &query_field);
    EXPECT_EQ(selection().caret, 0) << "the caret did not move";
}

TEST_F(ResultsNavTest, TheCurrentRowIsDrawnHighlighted) {
    keys({OS_KEY_DOWN, OS_KEY_DOWN});
    draw_view();
    const u32 CURRENT = 0xFF2E3C50;
    EXPECT_EQ(pixel(500, VIEW_TOP + 2 * line_height + 1), CURRENT);
    EXPECT_NE(pixel(500, VIEW_TOP + 1 * line_height + 1), CURRENT);
}

TEST_F(ResultsNavTest, ADoubleClickOnARowRunsItsCommandOnce) {
    i32 y = VIEW_TOP + line_height + 5;
    for (u8 state : {OS_STATE_PRESSED, OS_STATE_DOUBLE_CLICK}) {
        next_frame();
        button(OS_KEY_MOUSE_LEFT, state, 300, y);
        draw_view(300, y);
        button(OS_KEY_MOUSE_LEFT, OS_STATE_RELEASED, 300, y);
    }
    EXPECT_EQ(ui_record.commands.size(), 1u);
}

// A slow frame takes a click and the movement after it at once: the press
// acts on the row where it happened, not where the pointer went; the next
// frame takes the pointer's new place and acts on nothing.
TEST_F(ResultsNavTest, APressActsWhereItHappenedThoughThePointerMovedOnInItsFrame) {
    const i32 header_y = VIEW_TOP + 5, match_y = VIEW_TOP + line_height + 5;
    const struct {
        const char *name;
        i32 press_y, moved_to_y;
        bool released;
        size_t commands;
    } cases[] = {
        {"a click on the header, then a move onto a match", header_y, match_y, true, 0},
        {"a press on the header held, then a move onto a match", header_y, match_y, false, 0},
        {"a click on a match, then a move onto the header", match_y, header_y, true, 1},
    };
    for (const auto &c : cases) {
        reset();
        search();
        move_mouse(300, c.press_y);
        draw_view(300, c.press_y);
        next_frame();
        button(OS_KEY_MOUSE_LEFT, OS_STATE_PRESSED, 300, c.press_y);
        if (c.released) button(OS_KEY_MOUSE_LEFT, OS_STATE_RELEASED, 300, c.press_y);
        move_mouse(300, c.moved_to_y);
        KeyPos pointer = frame_pointer();
        EXPECT_EQ(pointer.y, c.press_y) << c.name;
        draw_view(pointer.x, pointer.y);
        EXPECT_EQ(ui_record.commands.size(), c.commands) << c.name;
        next_frame();
        EXPECT_EQ(frame_pointer().y, c.moved_to_y) << c.name;
        draw_view(frame_pointer().x, frame_pointer().y);
        EXPECT_EQ(ui_record.commands.size(), c.commands) << c.name;
    }
}

TEST_F(ResultsNavTest, ACommandThatCannotStartIsNamedInTheStatusLine) {
    ui_record.command_status = 1;
    ui_settings.left_click_cmd = S("\"no such editor\" {vorx_row}");
    keys({OS_KEY_DOWN, OS_KEY_ENTER});
    EXPECT_EQ(text_of(results_nav.failed_command), "no such editor");
    ui_settings.left_click_cmd = S("subl {vorx_row}");
    keys({OS_KEY_ENTER});
    EXPECT_EQ(text_of(results_nav.failed_command), "subl");
    // The next search forgets it.
    type("x");
    EXPECT_EQ(results_nav.failed_command.size, 0u);
}

TEST_F(ResultsNavTest, ADropSetsThePathAndSearches) {
    std::string file = tree.file("sub/c.txt", "hit\n");
    const struct {
        std::string names; // NUL after each
        u32 count;
        std::string path;
    } cases[] = {
        {tree.root + "/sub" + std::string(1, '\0'), 1, tree.root + "/sub"},
        {file + std::string(1, '\0'), 1, tree.root + "/sub"}, // a file: its folder
        {tree.root + "/sub" + std::string(1, '\0') + file + std::string(1, '\0'), 2, tree.root + "/sub"},
        {tree.root + "/missing" + std::string(1, '\0'), 1, tree.root}, // nothing there: unchanged
    };
    for (const auto &c : cases) {
        reset();
        search();
        search_requested.store(0);
        OsEvent event = {};
        event.kind = OS_EVENT_FILE_DROP;
        event.drop.names = c.names.c_str();
        event.drop.count = c.count;
        handle_os_event(&event);
        EXPECT_EQ(text_of(path_field), c.path);
        bool changed = c.path != tree.root;
        EXPECT_EQ(search_requested.load(), changed ? 1 : 0) << c.path;
        if (changed) {
            EXPECT_EQ(text_of(searched_path), c.path);
            EXPECT_EQ(focused_field, &query_field);
            ASSERT_FALSE(ui_record.written_lists.empty());
            EXPECT_EQ(ui_record.written_lists.back(), &saved_paths);
        }
    }
}

TEST(PathWithHome, ALeadingTildeIsTheHomeFolder) {
    const struct {
        const char *path, *home, *searched;
    } cases[] = {
        {"~", "/home/u", "/home/u"},
        {"~/src", "/home/u", "/home/u/src"},
        {"~/src", "/home/u/", "/home/u/src"},
        {"~/", "/", "//"},            // the root as home: cleaned up later like any typed path
        {"~src", "/home/u", "~src"},   // another user's home is not looked up
        {"/a/~/b", "/home/u", "/a/~/b"},
        {"~/x", "", "~/x"},            // no home: as typed
        {"", "/home/u", ""},
    };
    for (const auto &c : cases) {
        StrBuf out = {};
        path_with_home(str_from_cstr(c.path), str_from_cstr(c.home), &out);
        EXPECT_EQ(text_of(out), c.searched) << c.path;
        strbuf_free(&out);
    }
}

} // namespace
