// The two input rows: geometry, focus and list clicks, saving and unsaving.
#include "ui_fixture.h"

#include "render/text.h"

#include <algorithm>

namespace {

const u32 BACKGROUND = 0xFF1A1A1A;
const i32 PATH_ROW_Y = 0, QUERY_ROW_Y = 24; // rows of line_height 15, 23 high plus a separator

class FieldTest : public UiTest {
protected:
    // The two rows of one drawn frame, as the frame loop draws them.
    RowLayout draw_rows(i32 mouse_x = -1, i32 mouse_y = -1) {
        RowLayout row = layout(mouse_x, mouse_y);
        results_begin_read();
        draw_input_field(&row, S("Path: "), &path_field, path_saved);
        if (!row.stop_frame) draw_input_field(&row, S("Src: "), &query_field, query_saved);
        results_end_read();
        return row;
    }
    // A press of a button at a client position, then the frame that sees it.
    RowLayout click(u16 which, i32 x, i32 y) {
        next_frame();
        button(which, OS_STATE_PRESSED, x, y);
        RowLayout row = draw_rows(x, y);
        button(which, OS_STATE_RELEASED, x, y);
        return row;
    }
    i32 label_width(const char *label) {
        return draw_text(&canvas(), 0, -100, font_size, font_size, 0, str_from_cstr(label)).width;
    }
    // The save mark of a row: a square of side line_height + 4 at the right.
    i32 mark_x() const { return main_window->client_w - line_height - 6; }
    // Rows of the list below the path row, or below the query row.
    i32 list_row_y(StrBuf *field, i32 index) const {
        return (field == &path_field ? QUERY_ROW_Y : 2 * QUERY_ROW_Y) + index * (line_height + 2);
    }
};

TEST_F(FieldTest, RowGeometry) {
    focus(&query_field, 0, 0);
    RowLayout row = draw_rows();
    EXPECT_EQ(row.y, 2 * QUERY_ROW_Y) << "each row is 23 pixels and a separator";
    for (i32 x : {0, 500, 999}) {
        EXPECT_EQ(pixel(x, PATH_ROW_Y + 23), 0xFF505050u) << "separator below the path row at x " << x;
        EXPECT_EQ(pixel(x, QUERY_ROW_Y + 23), 0xFF505050u);
    }
    EXPECT_EQ(pixel(1, PATH_ROW_Y + 1), BACKGROUND) << "no focus background on the path row";
    EXPECT_EQ(pixel(1, QUERY_ROW_Y), 0xFF323232u) << "focus background on the query row";
    EXPECT_EQ(pixel(1, QUERY_ROW_Y + 22), 0xFF323232u);
    // The save mark: side 19 at (W - 21, Y + 2).
    EXPECT_EQ(pixel(mark_x(), PATH_ROW_Y + 2), 0xFF505050u);
    EXPECT_EQ(pixel(mark_x() + 18, PATH_ROW_Y + 20), 0xFF505050u);
    EXPECT_EQ(pixel(mark_x() - 1, PATH_ROW_Y + 2), BACKGROUND);
    EXPECT_EQ(pixel(mark_x() + 19, PATH_ROW_Y + 2), BACKGROUND);
    EXPECT_EQ(pixel(mark_x(), PATH_ROW_Y + 21), BACKGROUND);
}

TEST_F(FieldTest, SaveMarkColoursFollowSavedAndHover) {
    const struct {
        bool saved, hovered;
        u32 colour;
    } cases[] = {{false, false, 0xFF505050}, {false, true, 0xFF969696}, {true, false, 0xFFFFFF00}, {true, true, 0xFFFF0000}};
    for (const auto &c : cases) {
        reset();
        path_saved = c.saved;
        draw_rows(c.hovered ? mark_x() + 5 : -1, c.hovered ? PATH_ROW_Y + 5 : -1);
        EXPECT_EQ(pixel(mark_x() + 1, PATH_ROW_Y + 3), c.colour) << c.saved << c.hovered;
    }
}

TEST_F(FieldTest, EmptyFocusedFieldShowsATwoPixelCaretAfterTheLabel) {
    focus(&path_field, 0, 0);
    i32 caret_x = 6 + label_width("Path: ");
    clear_canvas();
    draw_rows();
    for (i32 y = PATH_ROW_Y + 4; y < PATH_ROW_Y + 4 + font_size; y++) {
        EXPECT_NE(pixel(caret_x, y), 0xFF323232u) << y;
        EXPECT_NE(pixel(caret_x + 1, y), 0xFF323232u) << y;
        EXPECT_EQ(pixel(caret_x + 2, y), 0xFF323232u) << y;
    }
    EXPECT_EQ(pixel(caret_x, PATH_ROW_Y + 3), 0xFF323232u);
    EXPECT_EQ(pixel(caret_x, PATH_ROW_Y + 4 + font_size), 0xFF323232u);
}

TEST_F(FieldTest, LeftClickInAnUnfocusedFieldSelectsAllAndClosesTheList) {
    set_text(&query_field, "needle");
    focus(&path_field, 0, 0);
    RowLayout row = click(OS_KEY_MOUSE_LEFT, 300, QUERY_ROW_Y + 5);
    EXPECT_TRUE(row.click_consumed);
    EXPECT_EQ(focused_field, &query_field);
    EXPECT_EQ(selection().anchor, 0);
    EXPECT_EQ(selection().caret, 6);

    dropdown_open = true;
    click(OS_KEY_MOUSE_LEFT, 300, QUERY_ROW_Y + 5);
    EXPECT_FALSE(dropdown_open);
    EXPECT_EQ(selection().anchor, 6) << "now focused: the caret where the click was, after the text";
    EXPECT_EQ(selection().caret, 6);
}

// Typing that comes before the frame that handles a click acts after it:
// the text the click selected is replaced, and nothing goes to the field
// focused before.
TEST_F(FieldTest, KeysTypedRightAfterAClickWaitForIt) {
    set_text(&path_field, "/first");
    set_text(&query_field, "needle");
    focus(&query_field, 6, 6);
    next_frame();
    button(OS_KEY_MOUSE_LEFT, OS_STATE_PRESSED, 300, PATH_ROW_Y + 5);
    button(OS_KEY_MOUSE_LEFT, OS_STATE_RELEASED, 300, PATH_ROW_Y + 5);
    type("/second");
    EXPECT_EQ(text_of(str_of(query_field)), "needle") << "nothing typed before the click acts";
    draw_rows(300, PATH_ROW_Y + 5);
    EXPECT_TRUE(input_begin_frame()) << "the typing acts once the click has";
    EXPECT_EQ(focused_field, &path_field);
    EXPECT_EQ(text_of(str_of(path_field)), "/second");
    EXPECT_EQ(text_of(str_of(query_field)), "needle");
    EXPECT_FALSE(input_begin_frame());
}

// In the focused field the mouse places the caret at the nearest character
// boundary, a drag selects from there and a double click takes a word.
TEST_F(FieldTest, MouseEditingInTheFocusedField) {
    const char *text = "find this/word";
    i32 text_x = 6 + label_width("Src: ");
    auto x_of = [&](int offset) { return text_x + label_width(std::string(text, (size_t)offset).c_str()); };
    i32 y = QUERY_ROW_Y + 5;
    const struct {
        const char *name;
        std::vector<std::pair<u8, int>> presses; // state, offset
        int drag_to;                              // -1: no drag
        i32 anchor, caret;
    } cases[] = {
        {"a click before the fifth character", {{OS_STATE_PRESSED, 5}}, -1, 5, 5},
        {"a click left of the text", {{OS_STATE_PRESSED, -100}}, -1, 0, 0},
        {"a click right of the text", {{OS_STATE_PRESSED, 100}}, -1, 14, 14},
        {"a drag to the right", {{OS_STATE_PRESSED, 2}}, 9, 2, 9},
        {"a drag to the left and beyond", {{OS_STATE_PRESSED, 7}}, -100, 7, 0},
        {"a double click in a word", {{OS_STATE_PRESSED, 6}, {OS_STATE_DOUBLE_CLICK, 6}}, -1, 5, 9},
        {"a double click at a word's end", {{OS_STATE_PRESSED, 9}, {OS_STATE_DOUBLE_CLICK, 9}}, -1, 5, 9},
    };
    for (const auto &c : cases) {
        reset();
        set_text(&query_field, text);
        focus(&query_field, 0, 14);
        for (auto press : c.presses) {
            i32 x = press.second == -100 ? 1 : press.second == 100 ? 900 : x_of(press.second) + 1;
            next_frame();
            button(OS_KEY_MOUSE_LEFT, press.first, x, y);
            draw_rows(x, y);
            if (c.drag_to == -1) button(OS_KEY_MOUSE_LEFT, OS_STATE_RELEASED, x, y);
        }
        if (c.drag_to != -1) {
            i32 x = c.drag_to == -100 ? -50 : x_of(c.drag_to) - 1;
            next_frame();
            move_mouse(x, y + 40); // the drag goes on below the row
            draw_rows(x, y + 40);
            button(OS_KEY_MOUSE_LEFT, OS_STATE_RELEASED, x, y + 40);
            draw_rows(x, y + 40);
            next_frame();
            move_mouse(x_of(12), y);
            draw_rows(x_of(12), y); // released: the selection stays
        }
        EXPECT_EQ(selection().anchor, c.anchor) << c.name;
        EXPECT_EQ(selection().caret, c.caret) << c.name;
        EXPECT_EQ(text_of(query_field), text) << c.name;
    }
}

TEST_F(FieldTest, RightClickTogglesTheListOfTheFocusedRow) {
    set_text(&path_field, "D:/work");
    focus(&query_field, 0, 0);
    needs_redraw.store(0);
    click(OS_KEY_MOUSE_RIGHT, 300, PATH_ROW_Y + 5);
    EXPECT_TRUE(dropdown_open);
    EXPECT_EQ(needs_redraw.load(), 1); // the list shows in the next frame
    EXPECT_EQ(focused_field, &path_field);
    EXPECT_EQ(selection().caret, 7);
    click(OS_KEY_MOUSE_RIGHT, 300, PATH_ROW_Y + 5);
    EXPECT_FALSE(dropdown_open);

    // Open for the query row, a right click on the path row moves the list.
    click(OS_KEY_MOUSE_RIGHT, 300, QUERY_ROW_Y + 5);
    EXPECT_EQ(focused_field, &query_field);
    click(OS_KEY_MOUSE_RIGHT, 300, PATH_ROW_Y + 5);
    EXPECT_TRUE(dropdown_open);
    EXPECT_EQ(focused_field, &path_field);
}

TEST_F(FieldTest, OpenPathListTakesOverTheFrame) {
    add_saved(&saved_paths, "D:/one");
    add_saved(&saved_paths, "D:/two", 0);
    focus(&path_field, 0, 0);
    dropdown_open = true;
    RowLayout row = draw_rows();
    EXPECT_TRUE(row.stop_frame);
    EXPECT_EQ(row.h, line_height + 2);
    EXPECT_EQ(row.y, list_row_y(&path_field, 2));
    EXPECT_EQ(pixel(1, QUERY_ROW_Y + 5), BACKGROUND) << "the query row is not drawn";
    // Marks of side line_height at x = W - line_height - 1, one per entry,
    // inactive entries included.
    i32 mark = main_window->client_w - line_height - 1;
    EXPECT_EQ(pixel(mark, list_row_y(&path_field, 0) + 1), 0xFFFFFF00u);
    EXPECT_EQ(pixel(mark + line_height - 1, list_row_y(&path_field, 0) + line_height), 0xFFFFFF00u);
    EXPECT_EQ(pixel(mark, list_row_y(&path_field, 1) + 1), 0xFF505050u);
}

TEST_F(FieldTest, PickingAnEntryReplacesTheTextAndSearches) {
    add_saved(&saved_queries, "first");
    add_saved(&saved_queries, "second query");
    set_text(&query_field, "typed");
    focus(&query_field, 0, 0);
    dropdown_open = true;
    RowLayout row = click(OS_KEY_MOUSE_LEFT, 100, list_row_y(&query_field, 1) + 2);
    EXPECT_TRUE(row.click_consumed);
    EXPECT_EQ(text_of(query_field), "second query");
    EXPECT_EQ(selection().anchor, 0);
    EXPECT_EQ(selection().caret, 12);
    EXPECT_FALSE(dropdown_open);
    EXPECT_TRUE(query_saved);
    EXPECT_EQ(search_requested.load(), 1);
    EXPECT_EQ(needs_redraw.load(), 1);
    ASSERT_EQ(ui_record.written_lists.size(), 1u);
    EXPECT_EQ(ui_record.written_lists[0], &saved_queries);
    EXPECT_EQ(ui_record.written_texts[0], "second query");
}

TEST_F(FieldTest, AnEntryMarkTogglesTheEntryWithoutPickingIt) {
    add_saved(&saved_queries, "first");
    set_text(&query_field, "first");
    focus(&query_field, 0, 0);
    query_saved = true;
    dropdown_open = true;
    i32 mark = main_window->client_w - line_height - 1;
    for (int old_state : {1, 0}) {
        testing::internal::CaptureStdout();
        click(OS_KEY_MOUSE_LEFT, mark + 3, list_row_y(&query_field, 0) + 3);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "ungav " + std::to_string(old_state) + "\n");
        EXPECT_EQ(array_at<SavedEntry>(saved_queries, 0)->active, 1 - old_state);
        EXPECT_EQ(query_saved, old_state == 0);
        EXPECT_TRUE(dropdown_open) << "the entry was not picked";
    }
    EXPECT_EQ(ui_record.written_lists.size(), 2u);
    EXPECT_EQ(search_requested.load(), 0);
}

TEST_F(FieldTest, SaveMarkSavesTheCleanedPathAtTheEnd) {
    add_saved(&saved_paths, "D:/old");
    set_text(&path_field, "  D:\\new\\ ");
    focus(&path_field, 0, 0);
    RowLayout row = click(OS_KEY_MOUSE_LEFT, mark_x() + 2, PATH_ROW_Y + 4);
    EXPECT_TRUE(row.click_consumed);
    ASSERT_EQ(saved_paths.count, 2u);
    EXPECT_EQ(text_of(array_at<SavedEntry>(saved_paths, 1)->text), "D:/new/");
    EXPECT_EQ(array_at<SavedEntry>(saved_paths, 1)->active, 1);
    EXPECT_TRUE(path_saved);
    EXPECT_EQ(text_of(path_field), "D:/new/");
    EXPECT_EQ(ui_record.written_lists.size(), 1u);
    EXPECT_EQ(key_table[OS_KEY_MOUSE_LEFT].flags & KEY_PRESSED, 0) << "the press is hidden from later widgets";

    reset();
    focus(&path_field, 0, 0);
    click(OS_KEY_MOUSE_LEFT, mark_x() + 2, PATH_ROW_Y + 4);
    EXPECT_EQ(saved_paths.count, 0u) << "an empty text is not saved";
    EXPECT_TRUE(ui_record.written_lists.empty());
}

TEST_F(FieldTest, SavingTheUnfocusedFieldLeavesFocusAndItsFlag) {
    set_text(&query_field, "needle");
    focus(&path_field, 0, 0);
    click(OS_KEY_MOUSE_LEFT, mark_x() + 2, QUERY_ROW_Y + 4);
    ASSERT_EQ(saved_queries.count, 1u);
    EXPECT_EQ(text_of(array_at<SavedEntry>(saved_queries, 0)->text), "needle");
    EXPECT_EQ(focused_field, &path_field);
    EXPECT_FALSE(query_saved);
}

TEST_F(FieldTest, SavingReusesAnInactiveEntryOrTrimsTheOldestBeyondTwenty) {
    const struct {
        int inactive;
        bool trims;
    } cases[] = {{20, false}, {21, true}};
    for (const auto &c : cases) {
        reset();
        add_saved(&saved_queries, "kept");
        for (int i = 0; i < c.inactive; i++) add_saved(&saved_queries, ("gone" + std::to_string(i)).c_str(), 0);
        set_text(&query_field, "new");
        focus(&query_field, 0, 0);
        click(OS_KEY_MOUSE_LEFT, mark_x() + 2, QUERY_ROW_Y + 4);
        u64 expected = 1 + c.inactive + 1 - (c.trims ? 1 : 0);
        ASSERT_EQ(saved_queries.count, expected) << c.inactive;
        EXPECT_EQ(text_of(array_at<SavedEntry>(saved_queries, 0)->text), "kept");
        EXPECT_EQ(text_of(array_at<SavedEntry>(saved_queries, 1)->text), c.trims ? "gone1" : "gone0");
        EXPECT_EQ(text_of(array_at<SavedEntry>(saved_queries, expected - 1)->text), "new");
        EXPECT_TRUE(query_saved);
    }

    reset();
    add_saved(&saved_queries, "again", 0);
    set_text(&query_field, "again");
    focus(&query_field, 0, 0);
    click(OS_KEY_MOUSE_LEFT, mark_x() + 2, QUERY_ROW_Y + 4);
    ASSERT_EQ(saved_queries.count, 1u) << "no duplicate";
    EXPECT_EQ(array_at<SavedEntry>(saved_queries, 0)->active, 1);
    EXPECT_TRUE(query_saved);
}

TEST_F(FieldTest, TheLitSaveMarkUnsavesTheText) {
    add_saved(&saved_paths, "D:/work");
    add_saved(&saved_paths, "D:/other");
    set_text(&path_field, "D:/work");
    focus(&path_field, 0, 0);
    refresh_saved_flags();
    ASSERT_TRUE(path_saved);
    testing::internal::CaptureStdout();
    click(OS_KEY_MOUSE_LEFT, mark_x() + 2, PATH_ROW_Y + 4);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ungav 1\n");
    EXPECT_EQ(array_at<SavedEntry>(saved_paths, 0)->active, 0);
    EXPECT_EQ(array_at<SavedEntry>(saved_paths, 1)->active, 1);
    EXPECT_FALSE(path_saved);
    EXPECT_EQ(ui_record.written_lists.size(), 1u);
    // Saving it again brings the same entry back.
    click(OS_KEY_MOUSE_LEFT, mark_x() + 2, PATH_ROW_Y + 4);
    EXPECT_EQ(saved_paths.count, 2u);
    EXPECT_TRUE(path_saved);
}

TEST_F(FieldTest, RefreshWorksOnTheFocusedFieldOnly) {
    add_saved(&saved_paths, "D:/a/");
    add_saved(&saved_queries, "q");
    set_text(&path_field, " D:\\a\\\t");
    set_text(&query_field, "q");
    focus(&path_field, 0, 0);
    refresh_saved_flags();
    EXPECT_EQ(text_of(path_field), "D:/a/") << "the path text is cleaned in place, trailing slash kept";
    EXPECT_TRUE(path_saved);
    EXPECT_FALSE(query_saved);
    focus(&query_field, 0, 0);
    set_text(&path_field, "elsewhere");
    refresh_saved_flags();
    EXPECT_TRUE(query_saved);
    EXPECT_TRUE(path_saved) << "the unfocused field's flag is left as it was";
}

// Where the drawing of the focused query row with the given selection
// differs from the same row drawn without any.
Rect selection_bounds(Canvas &canvas, const char *text, TextSelection selection) {
    std::vector<u32> plain;
    for (int pass = 0; pass < 2; pass++) {
        for (i32 i = 0; i < canvas.width * canvas.height; i++) canvas.pixels[i] = BACKGROUND;
        focused_field = &query_field;
        strbuf_set(&query_field, str_from_cstr(text));
        selections.count = 0;
        if (pass == 1) array_push(&selections, sizeof(TextSelection), &selection);
        RowLayout row = {6, 4, false, 0, 0, canvas.width, line_height + 8, false, -1, -1};
        draw_input_field(&row, S("Src: "), &query_field, false);
        if (pass == 0) plain.assign(canvas.pixels, canvas.pixels + canvas.width * canvas.height);
    }
    i32 left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    for (i32 y = 0; y < canvas.height; y++) {
        for (i32 x = 0; x < canvas.width; x++) {
            if (canvas.pixels[y * canvas.width + x] == plain[(u64)(y * canvas.width + x)]) continue;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
    }
    return right < 0 ? Rect{0, 0, 0, 0} : Rect{left, top, right - left + 1, bottom - top + 1};
}

TEST_F(FieldTest, SelectionsAndCaretsLieWhereTheScanMeetsThem) {
    i32 x0 = 6 + label_width("Src: "), advance = label_width("a"), top = 4, size = font_size;
    const struct {
        const char *name;
        const char *text;
        TextSelection selection;
        Rect bounds;
    } cases[] = {
        {"a selection covers its glyphs", "abcd", {1, 3}, {x0 + advance, top, 2 * advance, size}},
        {"a backward selection alike", "abcd", {3, 1}, {x0 + advance, top, 2 * advance, size}},
        {"a caret at the end", "abcd", {4, 4}, {x0 + 4 * advance, top, 2, size}},
        {"a caret past the end stands at the end", "abcd", {6, 6}, {x0 + 4 * advance, top, 2, size}},
        {"a caret before a glyph", "abcd", {2, 2}, {x0 + 2 * advance, top, 2, size}},
        {"across a line feed: once, on the end's line", "ab\ncd", {0, 4}, {x0, top + size, advance, size}},
    };
    for (const auto &c : cases) {
        Rect bounds = selection_bounds(canvas(), c.text, c.selection);
        EXPECT_EQ(bounds.x, c.bounds.x) << c.name;
        EXPECT_EQ(bounds.y, c.bounds.y) << c.name;
        EXPECT_EQ(bounds.w, c.bounds.w) << c.name;
        EXPECT_EQ(bounds.h, c.bounds.h) << c.name;
    }
}

TEST_F(FieldTest, CompletionHintFollowsThePathText) {
    TempTree tree;
    tree.folder("projects");
    std::string base = tree.root + "/";
    list_completions(base + "pro");
    const struct {
        std::string text;
        const char *hint;
    } cases[] = {{base + "pro", "jects"}, {base, "projects"}, {"pr", "ojects"}, {"projectsandmore", ""}};
    for (const auto &c : cases) {
        set_text(&path_field, c.text.c_str());
        clear_canvas();
        draw_rows();
        // The same row drawn by hand: label, text, hint.
        std::vector<u32> expected(1000 * 23, BACKGROUND);
        Canvas reference = {1000, 23, expected.data(), expected.size() * 4};
        i32 x = 6 + draw_text(&reference, 6, 16, font_size, font_size, 0xFFFFFFFF, S("Path: ")).width;
        x += draw_text(&reference, x, 16, font_size, font_size, 0x8CFFFFFF, str_of(path_field)).width;
        draw_text(&reference, x, 16, font_size, font_size, 0xFF7F7F7F, str_from_cstr(c.hint));
        bool same = true;
        for (i32 y = 0; y < 23 && same; y++) {
            for (i32 px = 0; px < mark_x() - 1; px++) same = same && pixel(px, y) == expected[(u64)y * 1000 + (u64)px];
        }
        EXPECT_TRUE(same) << c.text << " should show the hint " << c.hint;
    }
}

} // namespace

namespace {

// The columns where the focused query row drawn with the text and selection
// differs from the row with an empty text: {first, last}, or {-1, -1}.
std::pair<i32, i32> changed_columns(Canvas &canvas, const std::string &text, TextSelection selection) {
    std::vector<u32> rows[2];
    for (int pass = 0; pass < 2; pass++) {
        for (i32 i = 0; i < canvas.width * canvas.height; i++) canvas.pixels[i] = BACKGROUND;
        focused_field = &query_field;
        strbuf_set(&query_field, pass ? str_view(text) : S(""));
        selections.count = 0;
        TextSelection chosen = pass ? selection : TextSelection{0, 0};
        array_push(&selections, sizeof(TextSelection), &chosen);
        RowLayout row = {6, 4, false, 0, 0, canvas.width, line_height + 8, false, -1, -1};
        draw_input_field(&row, S("Src: "), &query_field, false);
        rows[pass].assign(canvas.pixels, canvas.pixels + canvas.width * (line_height + 8));
    }
    i32 first = -1, last = -1;
    for (i32 y = 0; y < line_height + 8; y++) {
        for (i32 x = 0; x < canvas.width; x++) {
            if (rows[0][(u64)(y * canvas.width + x)] == rows[1][(u64)(y * canvas.width + x)]) continue;
            if (first < 0 || x < first) first = x;
            if (x > last) last = x;
        }
    }
    return {first, last};
}

} // namespace

// A text longer than its row scrolls sideways to keep the caret in view and
// never draws over its label, the toggles or the save mark.
TEST_F(FieldTest, ALongTextScrollsWithItsCaretAndStaysInItsRoom) {
    std::string text(400, 'a');
    i32 text_left = 6 + label_width("Src: ");
    // An empty text's caret stands at text_left; the toggles are what lies
    // right of it in the empty row.
    std::pair<i32, i32> at_start = changed_columns(canvas(), text, {0, 0});
    EXPECT_EQ(at_start.first, text_left) << "the caret at the start: the text from its first character";
    i32 room_end = at_start.second;
    EXPECT_LT(room_end, mark_x() - 60) << "the text stops before the toggles";
    std::pair<i32, i32> at_end = changed_columns(canvas(), text, {400, 400});
    EXPECT_GE(at_end.first, text_left) << "nothing under the label";
    EXPECT_LE(at_end.second, room_end) << "nothing under the toggles";
    EXPECT_GT(at_end.second, room_end - 4) << "the caret at the end stands at the right of the room";
    // The caret itself: the row's brightest column near the end of the room.
    bool caret_seen = false;
    for (i32 x = room_end - 3; x <= room_end; x++) caret_seen |= pixel(x, 10) != BACKGROUND;
    EXPECT_TRUE(caret_seen);
}
