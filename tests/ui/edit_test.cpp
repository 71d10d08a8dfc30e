// Editing the focused field through key and character events.
#include "ui_fixture.h"

namespace {

const u16 CTRL = OS_KEY_CONTROL, SHIFT = OS_KEY_SHIFT, ALT = OS_KEY_ALT;

struct Stroke {
    u16 key;
    std::vector<u16> modifiers;
};

struct CaretCase {
    const char *name;
    const char *text;
    i32 anchor, caret;
    std::vector<Stroke> strokes;
    i32 expected_anchor, expected_caret;
};

class EditTest : public UiTest {};

TEST_F(EditTest, CaretMovesAndSelectionsFollowTheStepRules) {
    const CaretCase cases[] = {
        {"ctrl-left from the end stops after the slash", "D:/work/projects", 16, 16, {{OS_KEY_LEFT, {CTRL}}}, 8, 8},
        {"ctrl-right from the start stops before the colon", "D:/work/projects", 0, 0, {{OS_KEY_RIGHT, {CTRL}}}, 1, 1},
        {"ctrl-right from a delimiter takes the next word", "ab  cd", 2, 2, {{OS_KEY_RIGHT, {CTRL}}}, 3, 3},
        {"left collapses to the start", "0123456789", 2, 6, {{OS_KEY_LEFT}}, 2, 2},
        {"right collapses to the end", "0123456789", 6, 2, {{OS_KEY_RIGHT}}, 6, 6},
        {"shift-left moves only the caret", "0123456789", 2, 6, {{OS_KEY_LEFT, {SHIFT}}}, 2, 5},
        {"ctrl-shift-left selects a word", "one two", 7, 7, {{OS_KEY_LEFT, {CTRL, SHIFT}}}, 7, 4},
        {"left stops at 0", "ab", 0, 0, {{OS_KEY_LEFT}}, 0, 0},
        {"right stops at the end", "ab", 2, 2, {{OS_KEY_RIGHT}, {OS_KEY_RIGHT, {CTRL}}}, 2, 2},
        {"a two-byte character is one step right", "a\xC3\xA9z", 1, 1, {{OS_KEY_RIGHT}}, 3, 3},
        {"a two-byte character is one step left", "a\xC3\xA9z", 3, 3, {{OS_KEY_LEFT}}, 1, 1},
        {"bytes from 0x80 up belong to words", "x \xC3\xA9t\xC3\xA9", 7, 7, {{OS_KEY_LEFT, {CTRL}}}, 2, 2},
        {"home collapses to 0", "abcdef", 2, 4, {{OS_KEY_HOME}}, 0, 0},
        {"shift-home keeps the anchor", "abcdefgh", 5, 5, {{OS_KEY_HOME, {SHIFT}}}, 5, 0},
        {"end collapses to the end", "abcdef", 1, 3, {{OS_KEY_END}}, 6, 6},
        {"shift-end keeps the anchor", "abcdef", 3, 1, {{OS_KEY_END, {SHIFT}}}, 3, 6},
        {"ctrl-a selects all", "abcdef", 2, 2, {{'A', {CTRL}}}, 0, 6},
        {"ctrl-alt-a selects all too", "abcdef", 2, 2, {{'A', {CTRL, ALT}}}, 0, 6},
        {"a without control does nothing", "abcdef", 2, 2, {{'A'}}, 2, 2},
        {"up and down do nothing", "abcdef", 2, 4, {{OS_KEY_UP}, {OS_KEY_DOWN}}, 2, 4},
    };
    for (const CaretCase &c : cases) {
        reset();
        set_text(&query_field, c.text);
        focus(&query_field, c.anchor, c.caret);
        for (const Stroke &s : c.strokes) stroke(s.key, s.modifiers);
        EXPECT_EQ(text_of(query_field), c.text) << c.name;
        EXPECT_EQ(selection().anchor, c.expected_anchor) << c.name;
        EXPECT_EQ(selection().caret, c.expected_caret) << c.name;
        EXPECT_EQ(search_requested.load(), 0) << c.name << ": moving is no change";
    }
}

TEST_F(EditTest, HoldingAKeyRepeatsItsAction) {
    set_text(&query_field, "abcdef");
    focus(&query_field, 6, 6);
    press(OS_KEY_LEFT);
    key(OS_KEY_LEFT, OS_STATE_REPEAT);
    key(OS_KEY_LEFT, OS_STATE_REPEAT);
    release(OS_KEY_LEFT);
    EXPECT_EQ(selection().caret, 3);
}

TEST_F(EditTest, ControlBackspaceDeletesWordByWord) {
    set_text(&query_field, "D:/work/projects");
    focus(&query_field, 16, 16);
    const struct {
        const char *text;
        i32 caret;
    } steps[] = {{"D:/work/", 8}, {"D:/", 3}, {"D:", 2}, {"", 0}};
    for (const auto &step : steps) {
        stroke(OS_KEY_BACKSPACE, {CTRL});
        EXPECT_EQ(text_of(query_field), step.text);
        EXPECT_EQ(selection().anchor, step.caret);
        EXPECT_EQ(selection().caret, step.caret);
    }
}

struct DeleteCase {
    const char *name;
    const char *text;
    i32 anchor, caret;
    Stroke stroke;
    const char *expected;
    i32 expected_caret;
};

TEST_F(EditTest, DeletionRemovesSelectionsOrCharactersOrWords) {
    const DeleteCase cases[] = {
        {"backspace at 0 deletes nothing", "abc", 0, 0, {OS_KEY_BACKSPACE}, "abc", 0},
        {"delete at the end deletes nothing", "abc", 3, 3, {OS_KEY_DELETE}, "abc", 3},
        {"ctrl-x with a plain caret deletes nothing", "abc", 1, 1, {'X', {CTRL}}, "abc", 1},
        {"backspace deletes a selection only", "abcdef", 4, 1, {OS_KEY_BACKSPACE}, "aef", 1},
        {"ctrl-delete deletes a selection only", "abcdef", 1, 4, {OS_KEY_DELETE, {CTRL}}, "aef", 1},
        {"backspace takes a whole two-byte character", "a\xC3\xA9z", 3, 3, {OS_KEY_BACKSPACE}, "az", 1},
        {"delete takes a whole two-byte character", "a\xC3\xA9z", 1, 1, {OS_KEY_DELETE}, "az", 1},
        {"delete takes a three-byte character", "\xE2\x82\xAC!", 0, 0, {OS_KEY_DELETE}, "!", 0},
        {"ctrl-delete deletes to the end of the word", "one two", 4, 4, {OS_KEY_DELETE, {CTRL}}, "one ", 4},
        {"ctrl-delete takes at least one delimiter", "a  b", 1, 1, {OS_KEY_DELETE, {CTRL}}, "a b", 1},
        {"ctrl-x cuts the selection", "abcdef", 2, 4, {'X', {CTRL}}, "abef", 2},
    };
    for (const DeleteCase &c : cases) {
        reset();
        set_text(&query_field, c.text);
        focus(&query_field, c.anchor, c.caret);
        stroke(c.stroke.key, c.stroke.modifiers);
        EXPECT_EQ(text_of(query_field), c.expected) << c.name;
        EXPECT_EQ(selection().anchor, c.expected_caret) << c.name;
        EXPECT_EQ(selection().caret, c.expected_caret) << c.name;
        // Also a deletion of nothing counts as a change and starts a search.
        EXPECT_EQ(search_requested.load(), 1) << c.name;
        ASSERT_EQ(ui_record.written_lists.size(), 1u) << c.name;
        EXPECT_EQ(ui_record.written_lists[0], &saved_queries) << c.name;
        EXPECT_EQ(ui_record.written_texts[0], c.expected) << c.name;
    }
}

TEST_F(EditTest, TypedUnitsAreEncodedAsUtf8) {
    const struct {
        std::vector<u32> units;
        const char *bytes;
    } cases[] = {
        {{'a'}, "a"},
        {{0xE9}, "\xC3\xA9"},
        {{0x7C0}, "\xDF\x80"},
        {{0x20AC}, "\xE2\x82\xAC"},
        {{0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"}, // the two halves of U+1F600 join
        {{'x', 0xD83D, 0xDE00, 'y'}, "x\xF0\x9F\x98\x80y"},
        // Halves without their partner are typed alone, three bytes each.
        {{0xDE00}, "\xED\xB8\x80"},
        {{0xD83D, 'a'}, "\xED\xA0\xBD" "a"},
        {{0xD83D, 0xD83D, 0xDE00}, "\xED\xA0\xBD\xF0\x9F\x98\x80"},
        // Control characters are never typed: Escape, Enter, Backspace, Delete.
        {{27}, ""},
        {{13}, ""},
        {{'a', 8, 0x7F, 'b'}, "ab"},
        {{0x80}, "\xC2\x80"}, // a control character of its own outside ASCII is text
    };
    for (const auto &c : cases) {
        reset();
        focus(&query_field, 0, 0);
        for (u32 unit : c.units) type_unit(unit);
        EXPECT_EQ(text_of(query_field), c.bytes);
        EXPECT_EQ(selection().caret, (i32)strlen(c.bytes));
    }
}

TEST_F(EditTest, AHeldHalfBelongsToTheFieldItWasTypedInto) {
    focus(&query_field, 0, 0);
    type_unit(0xD83D);
    stroke(OS_KEY_TAB);
    type_unit(0xDE00);
    EXPECT_EQ(text_of(path_field), "\xED\xB8\x80") << "the low half alone, not joined to the query's half";
    EXPECT_EQ(text_of(query_field), "");
    stroke(OS_KEY_TAB, {SHIFT});
    type("a");
    EXPECT_EQ(text_of(query_field), "a") << "the query's half was dropped with the change of field";
}

TEST_F(EditTest, TypingReplacesTheSelection) {
    set_text(&query_field, "old query");
    focus(&query_field, 0, 9); // as after start-up, a click or Tab
    type("n");
    EXPECT_EQ(text_of(query_field), "n");

    set_text(&query_field, "abcdefgh");
    focus(&query_field, 5, 5);
    stroke(OS_KEY_HOME, {SHIFT});
    type("x");
    EXPECT_EQ(text_of(query_field), "xfgh");
    EXPECT_EQ(selection().caret, 1);
}

TEST_F(EditTest, ControlShortcutsTypeNothingButAltGrTypes) {
    focus(&query_field, 0, 0);
    press(CTRL);
    type("v");
    EXPECT_EQ(text_of(query_field), "");
    EXPECT_EQ(search_requested.load(), 0);
    press(ALT);
    type_unit('@');
    release(ALT);
    release(CTRL);
    EXPECT_EQ(text_of(query_field), "@");
}

TEST_F(EditTest, CopyTakesSelectedBytesAndLeavesTheClipboardForACaret) {
    set_text(&query_field, "Gr\xC3\xBC\xC3\x9F" "e");
    focus(&query_field, 3, 3);
    stroke('C', {CTRL});
    EXPECT_FALSE(ui_record.clipboard_set);

    stroke('A', {CTRL});
    stroke('C', {CTRL});
    EXPECT_EQ(ui_record.clipboard, "Gr\xC3\xBC\xC3\x9F" "e");
    EXPECT_EQ(text_of(query_field), "Gr\xC3\xBC\xC3\x9F" "e");
    EXPECT_EQ(search_requested.load(), 0);
}

TEST_F(EditTest, PasteKeepsTheFieldOnOneLine) {
    set_text(&query_field, "ab");
    focus(&query_field, 1, 1);
    stroke('V', {CTRL});
    EXPECT_EQ(text_of(query_field), "ab") << "an empty clipboard changes nothing";
    EXPECT_EQ(search_requested.load(), 0);

    const struct {
        const char *clipboard, *field;
    } cases[] = {
        {"one\r\ntwo", "aone twob"},
        {"one\ntwo\rthree\r\n", "aone two threeb"}, // the trailing break goes
        {"line\n", "alineb"},
        {"line\r", "alineb"},
        {"\n\n", "a b"},
        {"t\tab\x1B[0m\x7F\x01", "at ab[0mb"},
        {"\xC3\xA9t\xC3\xA9", "a\xC3\xA9t\xC3\xA9" "b"},
    };
    for (const auto &c : cases) {
        reset();
        set_text(&query_field, "ab");
        focus(&query_field, 1, 1);
        ui_record.clipboard = c.clipboard;
        stroke('V', {CTRL});
        EXPECT_EQ(text_of(query_field), c.field) << c.clipboard;
        EXPECT_EQ(selection().caret, (i32)strlen(c.field) - 1) << c.clipboard;
        EXPECT_EQ(search_requested.load(), 1);
    }

    // Only control characters: nothing is pasted, no search starts.
    reset();
    set_text(&query_field, "ab");
    focus(&query_field, 1, 1);
    ui_record.clipboard = "\r\n";
    stroke('V', {CTRL});
    EXPECT_EQ(text_of(query_field), "ab");
    EXPECT_EQ(search_requested.load(), 0);
}

TEST_F(EditTest, PasteTakesAtMost64KilobytesInWholeCharacters) {
    const struct {
        std::string clipboard;
        u64 kept;
    } cases[] = {
        {std::string(MAX_PASTE, 'x'), MAX_PASTE},
        {std::string(3000000, 'x'), MAX_PASTE},
        {std::string(MAX_PASTE - 1, 'x') + "\xC3\xA9" + "tail", MAX_PASTE - 1}, // the cut would split "\xC3\xA9"
        {std::string(MAX_PASTE - 2, 'x') + "\xC3\xA9" + "tail", MAX_PASTE},
    };
    for (const auto &c : cases) {
        reset();
        focus(&query_field, 0, 0);
        ui_record.clipboard = c.clipboard;
        stroke('V', {CTRL});
        EXPECT_EQ(text_of(query_field), c.clipboard.substr(0, c.kept)) << c.clipboard.size();
    }
}

TEST_F(EditTest, AnUnreadableClipboardIsNotedUntilTheNextPaste) {
    set_text(&query_field, "ab");
    focus(&query_field, 1, 1);
    ui_record.clipboard_unreadable = true;
    stroke('V', {CTRL});
    EXPECT_TRUE(paste_unreadable);
    EXPECT_EQ(text_of(query_field), "ab");
    EXPECT_EQ(search_requested.load(), 0);

    ui_record.clipboard_unreadable = false;
    ui_record.clipboard = "x";
    stroke('V', {CTRL});
    EXPECT_FALSE(paste_unreadable);
    EXPECT_EQ(text_of(query_field), "axb");
}

TEST_F(EditTest, EscapeOpensTheProgramFolderAndTypesNothing) {
    set_text(&query_field, "word");
    focus(&query_field, 4, 4);
    press(OS_KEY_ESCAPE);
    type_unit(27);
    release(OS_KEY_ESCAPE);
    EXPECT_EQ(text_of(query_field), "word");
    EXPECT_EQ(search_requested.load(), 0) << "the query and its rows stay";
    ASSERT_EQ(ui_record.opened.size(), 1u);
    EXPECT_EQ(ui_record.opened[0], text_of(os_exe_folder()));
    EXPECT_TRUE(ui_record.written_lists.empty()) << "no 0x1B reaches the saved list";

    // Without focus it still opens the folder; an auto-repeat does not.
    reset();
    press(OS_KEY_ESCAPE);
    key(OS_KEY_ESCAPE, OS_STATE_REPEAT);
    EXPECT_EQ(ui_record.opened.size(), 1u);
}

TEST_F(EditTest, PathCleanUpKeepsTheCaretOffset) {
    focus(&path_field, 0, 0);
    type("D:\\a ");
    // The backslash became a slash and the trailing space vanished, the caret
    // stays one past the end.
    EXPECT_EQ(text_of(path_field), "D:/a");
    EXPECT_EQ(selection().caret, 5);
    type("b");
    EXPECT_EQ(text_of(path_field), "D:/ab");
    EXPECT_EQ(selection().caret, 6);
    stroke(OS_KEY_LEFT);
    EXPECT_EQ(selection().caret, 5) << "a caret movement brings it back to the end";

    type(" ");
    stroke(OS_KEY_BACKSPACE);
    EXPECT_EQ(text_of(path_field), "D:/ab");
    EXPECT_EQ(selection().caret, 5) << "a backspace that deletes nothing brings it back too";

    // Two spaces leave the caret two past the end; a step never ends past it.
    type("  ");
    EXPECT_EQ(selection().caret, 7);
    stroke(OS_KEY_BACKSPACE);
    EXPECT_EQ(text_of(path_field), "D:/ab");
    EXPECT_EQ(selection().caret, 5);
}

TEST_F(EditTest, MergingCombinesOverlappingAndTouchingSelections) {
    selections.count = 0;
    const TextSelection list[] = {{6, 2}, {5, 9}, {9, 12}, {20, 22}};
    for (const TextSelection &s : list) array_push(&selections, sizeof(TextSelection), &s);
    merge_selections();
    ASSERT_EQ(selections.count, 2u);
    // The first keeps its direction: its anchor was the larger end.
    EXPECT_EQ(array_at<TextSelection>(selections, 0)->anchor, 12);
    EXPECT_EQ(array_at<TextSelection>(selections, 0)->caret, 2);
    EXPECT_EQ(array_at<TextSelection>(selections, 1)->anchor, 20);
    EXPECT_EQ(array_at<TextSelection>(selections, 1)->caret, 22);
}

} // namespace
