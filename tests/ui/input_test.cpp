// The key table, its per-frame transitions, and the keys that act directly:
// Tab, Enter, the wheel.
#include "ui_fixture.h"

#include <vector>

#include "search/worker.h"
#include "ui/results_nav.h"

namespace {

class InputTest : public UiTest {};

TEST_F(InputTest, PointerEntriesShareTheirMotionPosition) {
    for (u16 code = OS_KEY_MOUSE_LEFT; code <= OS_KEY_MOUSE_WHEEL; code++) {
        EXPECT_EQ(key_table[code].pointer, &key_table[OS_KEY_MOUSE_MOTION].down_pos) << code;
    }
    for (u16 code = 265; code <= 268; code++) EXPECT_EQ(key_table[code].pointer, &key_table[269].down_pos) << code;
    EXPECT_EQ(key_table['A'].pointer, nullptr);
}

TEST_F(InputTest, TransitionsLastUntilTheNextFrame) {
    press('Q');
    release('Q');
    EXPECT_EQ(key_table['Q'].flags, KEY_PRESSED | KEY_RELEASED);
    EXPECT_EQ(key_table['Q'].transitions, 2);
    next_frame();
    EXPECT_EQ(key_table['Q'].flags, 0);
    EXPECT_EQ(key_table['Q'].transitions, 0);

    press('Q');
    next_frame();
    key('Q', OS_STATE_REPEAT);
    key('Q', OS_STATE_REPEAT);
    EXPECT_EQ(key_table['Q'].flags, KEY_REPEATED | KEY_DOWN) << "held keys repeat without a new press";
    EXPECT_EQ(key_table['Q'].transitions, 2);
    next_frame();
    EXPECT_EQ(key_table['Q'].flags, KEY_DOWN);
    EXPECT_EQ(key_queue.count, 0u);
}

TEST_F(InputTest, ButtonsKeepWhereTheyWentDownAndUp) {
    button(OS_KEY_MOUSE_LEFT, OS_STATE_PRESSED, 10, 20);
    button(OS_KEY_MOUSE_LEFT, OS_STATE_RELEASED, 11, 21);
    next_frame();
    button(OS_KEY_MOUSE_LEFT, OS_STATE_DOUBLE_CLICK, 12, 22);
    const KeyState &left = key_table[OS_KEY_MOUSE_LEFT];
    EXPECT_EQ(left.flags, KEY_PRESSED | KEY_DOWN | KEY_DOUBLE) << "the second press of a double click is a press";
    EXPECT_EQ(left.down_pos.x, 12);
    EXPECT_EQ(left.down_pos.y, 22);
    EXPECT_EQ(left.up_pos.x, 11);
    EXPECT_EQ(left.up_pos.y, 21);
    EXPECT_GE(left.down_time, left.up_time);
    next_frame();
    EXPECT_EQ(left.flags, KEY_DOWN) << "the double click is this frame's only";
}

// The pointer's position is where the last press happened, whatever
// movement was seen before it: the first movement after entering the window
// comes as an enter event, which moves nothing.
TEST_F(InputTest, APressTakesItsOwnPosition) {
    const struct {
        const char *name;
        std::vector<OsEvent> before;
    } cases[] = {
        {"right after an enter", {[] { OsEvent e = {}; e.kind = OS_EVENT_MOUSE_ENTER; e.mouse = {300, 300}; return e; }()}},
        {"after a movement elsewhere", {[] { OsEvent e = {}; e.kind = OS_EVENT_MOUSE_MOVE; e.mouse = {5, 5}; return e; }()}},
        {"with no movement at all", {}},
    };
    for (const auto &c : cases) {
        reset();
        for (OsEvent event : c.before) handle_os_event(&event);
        button(OS_KEY_MOUSE_LEFT, OS_STATE_PRESSED, 120, 130);
        EXPECT_EQ(key_table[OS_KEY_MOUSE_MOTION].down_pos.x, 120) << c.name;
        EXPECT_EQ(key_table[OS_KEY_MOUSE_MOTION].down_pos.y, 130) << c.name;
        button(OS_KEY_MOUSE_LEFT, OS_STATE_RELEASED, 400, 410);
        EXPECT_EQ(key_table[OS_KEY_MOUSE_MOTION].down_pos.x, 120) << "a release moves nothing: " << c.name;
    }
}

TEST_F(InputTest, MotionKeepsThePreviousAndTheFrameStartPosition) {
    move_mouse(5, 6);
    next_frame();
    move_mouse(7, 8);
    move_mouse(9, 10);
    const KeyState &motion = key_table[OS_KEY_MOUSE_MOTION];
    EXPECT_EQ(motion.down_pos.x, 9);
    EXPECT_EQ(motion.prev_pos.x, 7);
    EXPECT_EQ(motion.up_pos.x, 5) << "up_pos is where the frame began";
    EXPECT_EQ(motion.transitions, 2);
    EXPECT_EQ(pointer_queue.count, 2u);
    next_frame();
    EXPECT_EQ(motion.up_pos.x, 9);
    EXPECT_EQ(motion.flags, 0);
}

TEST_F(InputTest, WheelScrollsAFifthOfTheWindowPerNotch) {
    // A header and 100 matches, 20 rows in view: the last row is at the
    // bottom from row 82 on (81 is a match, which would bring its header).
    TempTree tree;
    std::string lines;
    for (int i = 0; i < 100; i++) lines += "hit\n";
    tree.file("f", lines);
    const struct {
        i32 client_height, row_height, scroll, steps, expected;
    } cases[] = {
        {600, 15, 0, -1, 8},   // towards the user: 600 * 0.2 / 15 = 8 rows down
        {600, 200, 0, -1, 1},  // never less than one row
        {600, 15, 3, 1, 0},    // never above the first row
        {600, 15, 20, 1, 12},
        {400, 15, 0, -2, 10},  // 5.33 rows a step, truncated
        {600, 15, 78, -1, 82}, // never past the last row at the bottom
        {600, 15, 82, -3, 82},
    };
    for (const auto &c : cases) {
        reset();
        search_run_now(str_view(tree.root), S("hit"), SearchOptions{});
        results_nav.rows_visible = 20;
        main_window->client_h = c.client_height; // beyond the canvas: only the wheel reads it
        line_height = c.row_height;
        result_scroll.store(c.scroll);
        wheel(c.steps);
        EXPECT_EQ(result_scroll.load(), c.expected) << c.client_height << "/" << c.row_height;
        EXPECT_EQ(key_table[OS_KEY_MOUSE_WHEEL].down_pos.y, c.steps);
        EXPECT_EQ(key_table[OS_KEY_MOUSE_WHEEL].flags, KEY_PRESSED);
    }
}

// Control with = or +, - and 0 (main keys or keypad), or with the wheel,
// zoom all text in one-pixel steps between 6 and 200, every metric following.
TEST_F(InputTest, ControlKeysAndWheelZoomTheText) {
    const u16 EQUALS_PLUS = 187, MINUS = 189, KEYPAD_0 = 96, KEYPAD_PLUS = 107, KEYPAD_MINUS = 109;
    const struct {
        const char *name;
        i32 from;
        std::vector<u16> keys;
        i32 wheel, expected;
    } cases[] = {
        {"Ctrl+=", 14, {EQUALS_PLUS}, 0, 15},
        {"Ctrl++ on the keypad, twice", 14, {KEYPAD_PLUS, KEYPAD_PLUS}, 0, 16},
        {"Ctrl+-", 14, {MINUS}, 0, 13},
        {"Ctrl+- on the keypad", 20, {KEYPAD_MINUS}, 0, 19},
        {"Ctrl+0 back to the starting size", 31, {'0'}, 0, 14},
        {"Ctrl+0 on the keypad", 9, {KEYPAD_0}, 0, 14},
        {"not below 6", 6, {MINUS}, 0, 6},
        {"not above 200", 200, {EQUALS_PLUS}, 0, 200},
        {"Ctrl+wheel away", 14, {}, 3, 17},
        {"Ctrl+wheel towards", 7, {}, -4, 6},
    };
    for (const auto &c : cases) {
        reset();
        set_text(&query_field, "q");
        focus(&query_field, 1, 1);
        ui_set_text_size(c.from);
        press(OS_KEY_CONTROL);
        for (u16 k : c.keys) stroke(k);
        type_unit('='); // what the system may send for the key as well
        if (c.wheel) wheel(c.wheel);
        release(OS_KEY_CONTROL);
        TextMetrics metrics = text_metrics_at(c.expected, TextMetricRules{});
        EXPECT_EQ(font_size, c.expected) << c.name;
        EXPECT_EQ(line_height, metrics.line_height) << c.name;
        EXPECT_EQ(text_y_offset, metrics.text_y_offset) << c.name;
        EXPECT_EQ(result_scroll.load(), 0) << c.name << ": the wheel zooms instead of scrolling";
        EXPECT_EQ(text_of(query_field), "q") << c.name << ": zoom keys type nothing";
    }
    reset();
    ui_set_text_size(14);
    stroke(EQUALS_PLUS);
    EXPECT_EQ(font_size, 14) << "without Control the key is no zoom";
}

TEST_F(InputTest, TabSwitchesFocusWithTheWholeTextSelected) {
    set_text(&path_field, "D:/work");
    set_text(&query_field, "needle");
    focus(&query_field, 2, 2);
    press(OS_KEY_TAB);
    EXPECT_EQ(focused_field, &path_field);
    EXPECT_EQ(selection().anchor, 0);
    EXPECT_EQ(selection().caret, 7);
    key(OS_KEY_TAB, OS_STATE_REPEAT);
    release(OS_KEY_TAB);
    EXPECT_EQ(focused_field, &path_field) << "holding Tab moves the focus once";
    type_unit('\t');
    EXPECT_EQ(text_of(path_field), "D:/work") << "Tab types nothing";
    set_text(&filter_field, "*.cpp");
    stroke(OS_KEY_TAB);
    EXPECT_EQ(focused_field, &filter_field);
    EXPECT_EQ(selection().caret, 5);
    stroke(OS_KEY_TAB);
    EXPECT_EQ(focused_field, &query_field);
    EXPECT_EQ(selection().caret, 6);
    // Shift+Tab goes the other way round.
    stroke(OS_KEY_TAB, {OS_KEY_SHIFT});
    EXPECT_EQ(focused_field, &filter_field);
    stroke(OS_KEY_TAB, {OS_KEY_SHIFT});
    EXPECT_EQ(focused_field, &path_field);
    EXPECT_EQ(search_requested.load(), 0);
}

TEST_F(InputTest, KeysReachNoFieldWithoutFocus) {
    set_text(&query_field, "abc");
    stroke(OS_KEY_BACKSPACE);
    type("x");
    EXPECT_EQ(text_of(query_field), "abc");
    EXPECT_EQ(search_requested.load(), 0);
}

TEST_F(InputTest, EditsCloseTheListButEnterAndTabPressesDoNot) {
    const struct {
        const char *name;
        u16 key;
        u8 state;
        bool stays_open;
    } cases[] = {
        {"enter press", OS_KEY_ENTER, OS_STATE_PRESSED, true},
        {"tab press", OS_KEY_TAB, OS_STATE_PRESSED, true},
        {"enter release", OS_KEY_ENTER, OS_STATE_RELEASED, false},
        {"arrow", OS_KEY_LEFT, OS_STATE_PRESSED, false},
        {"shift", OS_KEY_SHIFT, OS_STATE_PRESSED, false},
    };
    for (const auto &c : cases) {
        reset();
        focus(&query_field, 0, 0);
        dropdown_open = true;
        key(c.key, c.state);
        EXPECT_EQ(dropdown_open, c.stays_open) << c.name;
    }
    reset();
    focus(&query_field, 0, 0);
    dropdown_open = true;
    type("a");
    EXPECT_FALSE(dropdown_open) << "typing";
}

TEST_F(InputTest, EnterAcceptsTheFirstCompletionInThePathField) {
    TempTree tree;
    tree.folder("projects");
    tree.folder("alpha");
    std::string base = tree.root + "/";
    list_completions(base + "pro");
    const struct {
        std::string text;
        std::string accepted;
    } cases[] = {{base + "pro", base + "projects"}, {"pro", "projects"}, {base, base + "projects"}};
    for (const auto &c : cases) {
        set_text(&path_field, c.text.c_str());
        focus(&path_field, 0, 1);
        dropdown_open = true;
        search_requested.store(0);
        ui_record.written_lists.clear();
        press(OS_KEY_ENTER);
        type_unit('\n');
        release(OS_KEY_ENTER);
        EXPECT_EQ(text_of(path_field), c.accepted);
        EXPECT_EQ(selection().anchor, (i32)c.accepted.size());
        EXPECT_EQ(selection().caret, (i32)c.accepted.size());
        EXPECT_FALSE(dropdown_open);
        EXPECT_EQ(search_requested.load(), 1);
        ASSERT_EQ(ui_record.written_lists.size(), 1u);
        EXPECT_EQ(ui_record.written_lists[0], &saved_paths);
    }

    // In the query field Enter does nothing, completions or not.
    set_text(&query_field, "pro");
    focus(&query_field, 3, 3);
    search_requested.store(0);
    press(OS_KEY_ENTER);
    EXPECT_EQ(text_of(query_field), "pro");
    EXPECT_EQ(search_requested.load(), 0);
}

// The options of the request raised last, taken as the worker would; its
// job is not run.
static SearchJob taken_request() {
    SearchJob job = {};
    EXPECT_TRUE(search_take_request(&job));
    return job;
}

// Enter on a bare root searches it, with the query typed afterwards too,
// until the path changes; its folders are offered until then.
TEST_F(InputTest, EnterOnABareRootSearchesIt) {
    for (const char *root : {"/", "//", "C:/"}) {
        reset();
        set_text(&path_field, root);
        set_text(&query_field, "needle");
        focus(&path_field, 0, 1);
        dropdown_open = true;
        press(OS_KEY_ENTER);
        type_unit('\n');
        release(OS_KEY_ENTER);
        EXPECT_EQ(text_of(path_field), root);
        EXPECT_FALSE(dropdown_open);
        SearchJob job = taken_request();
        EXPECT_EQ(text_of(job.path), root);
        EXPECT_TRUE(job.options.search_bare_root) << root;

        focus(&query_field, 6, 6);
        type("s");
        EXPECT_TRUE(taken_request().options.search_bare_root) << "a new query searches the root too";
        focus(&path_field, 0, 0);
        stroke(OS_KEY_END);
        type("e");
        job = taken_request();
        EXPECT_EQ(text_of(job.path), std::string(root) + "e");
        EXPECT_FALSE(job.options.search_bare_root) << "a changed path lists folders again";
        stroke(OS_KEY_BACKSPACE);
        EXPECT_FALSE(taken_request().options.search_bare_root) << "until Enter again";
    }
}

TEST_F(InputTest, EnterDoesNothingWithoutCompletions) {
    set_text(&path_field, "D:/work/pro");
    focus(&path_field, 11, 11);
    press(OS_KEY_ENTER);
    type_unit('\n');
    EXPECT_EQ(text_of(path_field), "D:/work/pro");
    EXPECT_EQ(search_requested.load(), 0);
}

} // namespace
