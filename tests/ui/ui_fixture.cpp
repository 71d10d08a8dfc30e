#include "ui_fixture.h"

#include <cstring>

#include "render/font.h"
#include "ui/results_nav.h"

UiRecord ui_record;

static Str record_get_clipboard(bool *unreadable) {
    *unreadable = ui_record.clipboard_unreadable;
    if (ui_record.clipboard.empty()) return Str{};
    char *bytes = (char *)os_alloc((u32)ui_record.clipboard.size() + 1);
    memcpy(bytes, ui_record.clipboard.data(), ui_record.clipboard.size() + 1);
    return Str{ui_record.clipboard.size(), bytes};
}
static void record_set_clipboard(Str text) {
    ui_record.clipboard = text_of(text);
    ui_record.clipboard_set = true;
}
static u32 record_shell_open(Str path) {
    ui_record.opened.push_back(text_of(path));
    return 0;
}
static void record_write_saved_list(Array *list) {
    ui_record.written_lists.push_back(list);
    ui_record.written_texts.push_back(text_of(list == &saved_paths ? path_field : query_field));
}
static void record_write_saved_toggles() { ui_record.toggle_writes.push_back(ui_settings.search.match); }
static u32 record_click_command(const ResultFile *, const ResultLine *line) {
    ui_record.commands.push_back(text_of(scratch_text));
    ui_record.command_rows.push_back(line->row);
    return ui_record.command_status;
}

static OsWindow test_window;
static std::vector<u32> test_pixels;

static void clear_saved_list(Array *list) {
    for (u64 i = 0; i < list->count; i++) strbuf_free(&array_at<SavedEntry>(*list, i)->text);
    list->count = 0;
}

void UiTest::reset() {
    ui_record = UiRecord{};
    paste_unreadable = false;
    ui_effects = UiEffects{record_get_clipboard, record_set_clipboard, record_shell_open, record_write_saved_list,
                           record_write_saved_toggles, record_click_command};
    ui_settings.search.match = MatchOptions{};
    // A fresh input state, as the first event of a run creates it.
    if (key_table) {
        os_free(key_table);
        os_free(key_queue.data);
        os_free(pointer_queue.data);
    }
    key_table = nullptr;
    input_init();

    set_text(&path_field, "");
    set_text(&query_field, "");
    set_text(&filter_field, "");
    if (!scratch_text.data) scratch_text = strbuf_create(1024);
    focused_field = nullptr;
    selections.count = 0;
    held_half = HeldHalf{};
    dropdown_open = path_saved = query_saved = filter_saved = root_entered = false;
    strbuf_free(&results_nav.failed_command);
    results_nav = ResultsNav{false, -1};
    strbuf_set(&searched_path, S(""));
    clear_saved_list(&saved_paths);
    clear_saved_list(&saved_queries);
    clear_saved_list(&saved_filters);
    if (!font_loaded(font)) font = load_font(S(VORREX_BUILD_DIR "/source_code_pro.otf"));
    font_size = 14;
    line_height = 15;
    text_y_offset = 12;
    ui_settings.text_metric_rules = TextMetricRules{};
    ui_settings.start_font_size = 14;
    show_full_paths = false;

    test_pixels.assign(1000 * 400, 0);
    test_window = OsWindow{};
    test_window.client_w = 1000;
    test_window.client_h = 400;
    test_window.canvas = Canvas{1000, 400, test_pixels.data(), test_pixels.size() * 4};
    main_window = &test_window;
    clear_canvas();

    search_run_now(S(""), S(""), SearchOptions{}); // empties every store
    search_requested.store(0);
    needs_redraw.store(0);
    result_scroll.store(0);
}

void UiTest::TearDown() { main_window = nullptr; }

void UiTest::key(u16 code, u8 state) {
    OsEvent event = {};
    event.kind = OS_EVENT_KEY;
    event.key.key = code;
    event.key.state = state;
    handle_os_event(&event);
}

void UiTest::stroke(u16 code, std::vector<u16> modifiers) {
    for (u16 modifier : modifiers) press(modifier);
    press(code);
    release(code);
    for (u16 modifier : modifiers) release(modifier);
}

void UiTest::type_unit(u32 code) {
    OsEvent event = {};
    event.kind = OS_EVENT_CHAR;
    event.character.code = code;
    handle_os_event(&event);
}

void UiTest::type(const char *ascii) {
    for (const char *c = ascii; *c; c++) type_unit((u8)*c);
}

void UiTest::move_mouse(i32 x, i32 y) {
    OsEvent event = {};
    event.kind = OS_EVENT_MOUSE_MOVE;
    event.mouse.x = x;
    event.mouse.y = y;
    handle_os_event(&event);
}

void UiTest::button(u16 code, u8 state, i32 x, i32 y) {
    OsEvent event = {};
    event.kind = OS_EVENT_MOUSE_BUTTON;
    event.button.button = code;
    event.button.state = state;
    event.button.x = x;
    event.button.y = y;
    handle_os_event(&event);
}

void UiTest::wheel(i32 steps) {
    OsEvent event = {};
    event.kind = OS_EVENT_MOUSE_WHEEL;
    event.wheel.steps = steps;
    handle_os_event(&event);
}

void UiTest::set_text(StrBuf *field, const char *text) { strbuf_set(field, str_from_cstr(text)); }

void UiTest::focus(StrBuf *field, i32 anchor, i32 caret) {
    focused_field = field;
    select_only(anchor, caret);
}

TextSelection UiTest::selection() const {
    EXPECT_EQ(selections.count, 1u);
    return selections.count ? *array_at<TextSelection>(selections, 0) : TextSelection{-1, -1};
}

void UiTest::add_saved(Array *list, const char *text, u8 active) {
    SavedEntry entry = {active, strbuf_from(strlen(text), text)};
    array_push(list, sizeof(SavedEntry), &entry);
}

void UiTest::list_completions(const std::string &path_text) {
    set_text(&path_field, path_text.c_str());
    search_run_now(str_of(path_field), S(""), SearchOptions{});
}

void UiTest::clear_canvas(u32 colour) {
    for (u32 &p : test_pixels) p = colour;
}

RowLayout UiTest::layout(i32 mouse_x, i32 mouse_y) const {
    RowLayout row = {};
    row.pad_x = 6;
    row.pad_y = 4;
    row.w = main_window->client_w;
    row.h = line_height + 8;
    row.mouse_x = mouse_x;
    row.mouse_y = mouse_y;
    return row;
}
