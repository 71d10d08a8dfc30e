#include "ui/input.h"

#include <cstring>

#include "search/search.h"
#include "ui/edit.h"
#include "ui/effects.h"
#include "ui/results_nav.h"
#include "ui/state.h"

KeyState *key_table;
Array key_queue;
Array pointer_queue;
// A button press acts when the frame draws (a click on a field selects its
// text), so keys and characters that come after one wait for the frame,
// and act after the press, in the order they came.
static bool press_waits;
static Array events_after_press; // OsEvent
StrBuf *mouse_selecting;
bool path_saved;
bool query_saved;
bool filter_saved;

// The buttons and the wheel of each pointer point at their motion entry's
// position; the second pointer's entries exist but nothing feeds them.
const u16 SECOND_POINTER_FIRST = 265;
const u16 SECOND_POINTER_MOTION = 269;

void input_init() {
    if (key_table) return;
    key_table = (KeyState *)os_alloc_zeroed(KEY_TABLE_SIZE * sizeof(KeyState));
    if (!key_table) return;
    for (u16 code = OS_KEY_MOUSE_LEFT; code < OS_KEY_MOUSE_MOTION; code++) {
        key_table[code].pointer = &key_table[OS_KEY_MOUSE_MOTION].down_pos;
    }
    for (u16 code = SECOND_POINTER_FIRST; code < SECOND_POINTER_MOTION; code++) {
        key_table[code].pointer = &key_table[SECOND_POINTER_MOTION].down_pos;
    }
    key_queue = array_create(sizeof(u16), 32);
    pointer_queue = array_create(sizeof(u16), 64);
    if (!events_after_press.data) events_after_press = array_create(sizeof(OsEvent), 16);
    events_after_press.count = 0;
    press_waits = false;
}

bool key_held(u16 code) { return key_table && code < KEY_TABLE_SIZE && (key_table[code].flags & KEY_DOWN); }
bool key_pressed(u16 code) { return key_table && code < KEY_TABLE_SIZE && (key_table[code].flags & KEY_PRESSED); }

void consume_press(u16 code) {
    if (key_table && code < KEY_TABLE_SIZE) key_table[code].flags &= (u8)~KEY_PRESSED;
}

static u8 held_modifiers() {
    return (u8)((key_held(OS_KEY_SHIFT) ? EDIT_SHIFT : 0) | (key_held(OS_KEY_CONTROL) ? EDIT_CONTROL : 0) |
                (key_held(OS_KEY_ALT) ? EDIT_ALT : 0));
}

static void clear_transitions(KeyState *key) {
    key->flags &= KEY_DOWN;
    key->transitions = 0;
}

bool input_begin_frame() {
    input_init();
    if (!key_table) return false;
    for (u64 i = 0; i < key_queue.count; i++) clear_transitions(&key_table[*array_at<u16>(key_queue, i)]);
    key_queue.count = 0;
    for (u64 i = 0; i < pointer_queue.count; i++) {
        KeyState *pointer = &key_table[*array_at<u16>(pointer_queue, i)];
        clear_transitions(pointer);
        pointer->up_pos = pointer->down_pos;
    }
    pointer_queue.count = 0;
    press_waits = false;
    bool handled = events_after_press.count > 0;
    for (u64 i = 0; i < events_after_press.count; i++) handle_os_event(array_at<OsEvent>(events_after_press, i));
    events_after_press.count = 0;
    return handled;
}

// The latest button press of this frame that no widget consumed yet.
static const KeyState *press_of_this_frame() {
    const KeyState *latest = nullptr;
    for (u16 code = OS_KEY_MOUSE_LEFT; code < OS_KEY_MOUSE_MOTION; code++) {
        const KeyState *button = &key_table[code];
        if ((button->flags & KEY_PRESSED) && (!latest || button->down_time >= latest->down_time)) latest = button;
    }
    return latest;
}

KeyPos frame_pointer() {
    if (!key_table) return KeyPos{0, 0};
    const KeyState *press = press_of_this_frame();
    return press ? press->down_pos : key_table[OS_KEY_MOUSE_MOTION].down_pos;
}

static void record_pointer_event(u16 code, KeyPos position, u64 now) {
    KeyState *entry = &key_table[code];
    entry->flags |= KEY_PRESSED;
    entry->transitions++;
    entry->prev_pos = entry->down_pos;
    entry->down_pos = position;
    entry->down_time = now;
    array_push(&pointer_queue, sizeof(u16), &code);
}

// Keys keep no position; buttons keep where they went down and up.
static void record_press_or_release(u16 code, bool down, KeyPos position, u64 now) {
    KeyState *entry = &key_table[code];
    if (down) {
        entry->flags |= (entry->flags & KEY_DOWN) ? KEY_REPEATED : KEY_PRESSED;
        entry->flags |= KEY_DOWN;
        entry->down_pos = position;
        entry->down_time = now;
    } else {
        entry->flags = (u8)((entry->flags & ~KEY_DOWN) | KEY_RELEASED);
        entry->up_pos = position;
        entry->up_time = now;
    }
    entry->transitions++;
    array_push(&key_queue, sizeof(u16), &code);
}

Array *saved_list_of(StrBuf *field) {
    if (field == &path_field) return &saved_paths;
    if (field == &query_field) return &saved_queries;
    if (field == &filter_field) return &saved_filters;
    return nullptr;
}

static bool has_active_entry(const Array &list, Str text) {
    for (u64 i = 0; i < list.count; i++) {
        if (saved_entry(list, i)->active && str_equal(str_of(saved_entry(list, i)->text), text)) return true;
    }
    return false;
}

void refresh_saved_flags() {
    if (focused_field == &path_field) {
        Str cleaned = str_normalize_path(str_of(path_field), true);
        if (cleaned.size) memmove(path_field.data, cleaned.data, cleaned.size);
        path_field.size = cleaned.size;
        if (path_field.data) path_field.data[path_field.size] = 0;
        path_saved = has_active_entry(saved_paths, str_of(path_field));
    } else if (focused_field == &query_field) {
        query_saved = has_active_entry(saved_queries, str_of(query_field));
    } else if (focused_field == &filter_field) {
        filter_saved = has_active_entry(saved_filters, str_of(filter_field));
    }
}

void path_with_home(Str path, Str home, StrBuf *out) {
    bool tilde = path.size && path.data[0] == '~' && (path.size == 1 || path.data[1] == '/');
    if (!tilde || !home.size) {
        strbuf_set(out, path);
        return;
    }
    while (home.size > 1 && home.data[home.size - 1] == '/') home.size--;
    strbuf_set(out, home);
    strbuf_append(out, path.size - 1, path.data + 1);
}

void start_search() {
    path_with_home(str_of(path_field), os_home_folder(), &searched_path);
    forget_current_row();
    SearchOptions options = ui_settings.search;
    options.file_filter = str_of(filter_field);
    options.search_bare_root = root_entered;
    search_request(str_of(searched_path), str_of(query_field), options);
}

// The search first: the worker finds its first rows while the list's file
// is written (and flushed to disk).
void field_text_changed(StrBuf *field) {
    if (field == &path_field) root_entered = false;
    refresh_saved_flags();
    start_search();
    Array *list = saved_list_of(field);
    if (list) ui_effects.write_saved_list(list);
}

bool toggle_on(MatchToggle toggle) {
    const MatchOptions &match = ui_settings.search.match;
    if (toggle == TOGGLE_IGNORE_CASE) return match.ignore_case != IGNORE_CASE_NO;
    return toggle == TOGGLE_WHOLE_WORD ? match.whole_word : match.regex;
}

void flip_toggle(MatchToggle toggle) {
    MatchOptions *match = &ui_settings.search.match;
    bool on = !toggle_on(toggle);
    if (toggle == TOGGLE_IGNORE_CASE) match->ignore_case = on ? IGNORE_CASE_YES : IGNORE_CASE_NO;
    else if (toggle == TOGGLE_WHOLE_WORD) match->whole_word = on;
    else match->regex = on;
    ui_effects.write_saved_toggles();
    start_search();
}

// Alt+C, Alt+W and Alt+R flip the toggles; the character that comes with
// such a key is not typed.
static bool toggle_of_key(u32 key, MatchToggle *toggle) {
    if (!key_held(OS_KEY_ALT) || key_held(OS_KEY_CONTROL)) return false;
    switch (key | 0x20) {
    case 'c': *toggle = TOGGLE_IGNORE_CASE; return true;
    case 'w': *toggle = TOGGLE_WHOLE_WORD; return true;
    case 'r': *toggle = TOGGLE_REGEX; return true;
    default: return false;
    }
}

// Zooming changes the size of all text for the running session.

static void zoom_text(i32 size) {
    size = size < SMALLEST_TEXT_SIZE ? SMALLEST_TEXT_SIZE : size > LARGEST_TEXT_SIZE ? LARGEST_TEXT_SIZE : size;
    ui_set_text_size(size);
    needs_redraw.store(1);
}

// Control with = or + (larger), - (smaller) or 0 (the starting size), on
// the main keys or the keypad; false for any other key.
static bool zoom_by_key(u16 key) {
    const u16 EQUALS_PLUS = 187, MINUS = 189, KEYPAD_0 = 96, KEYPAD_PLUS = 107, KEYPAD_MINUS = 109;
    if (!key_held(OS_KEY_CONTROL) || key_held(OS_KEY_ALT)) return false;
    if (key == EQUALS_PLUS || key == KEYPAD_PLUS) zoom_text(ui_settings.font_size + 1);
    else if (key == MINUS || key == KEYPAD_MINUS) zoom_text(ui_settings.font_size - 1);
    else if (key == '0' || key == KEYPAD_0) zoom_text(ui_settings.start_font_size);
    else return false;
    return true;
}

static void scroll_results(i32 steps) {
    i32 client_height = main_window ? main_window->client_h : 0;
    i32 rows = (i32)((f64)client_height * 0.2 / (f64)ui_settings.line_height);
    if (rows < 1) rows = 1;
    results_begin_read();
    scroll_results_to((i64)result_scroll.load() - (i64)rows * steps);
    results_end_read();
}

// Enter in the path field: the last segment becomes the first completion;
// a bare root, whose folders are offered like any folder's, is searched.
static void accept_first_completion() {
    if (path_is_root(str_of(path_field))) {
        root_entered = true;
        dropdown_open = false;
        start_search();
        return;
    }
    results_begin_read();
    if (completion_match_count() > 0) {
        u64 keep = str_offset_after_last(str_of(path_field), '/');
        path_field.size = keep;
        path_field.data[keep] = 0;
        Str match = completion_match(0);
        strbuf_append(&path_field, match.size, match.data);
        select_only((i32)path_field.size, (i32)path_field.size);
        dropdown_open = false;
        field_text_changed(&path_field);
    }
    results_end_read();
}

// The folder that holds a file: its path up to the last "/", which stays
// when it is the root's ("/", "C:/").
static Str folder_of(Str file) {
    u64 kept = file.size;
    while (kept > 0 && file.data[kept - 1] != '/') kept--;
    bool root = kept <= 1 || (kept >= 2 && file.data[kept - 2] == ':');
    return Str{root ? kept : kept - 1, file.data};
}

void take_dropped_folder(const char *names, u32 count) {
    if (!names || count == 0) return;
    Str dropped = str_from_cstr(names);
    OsFileStat stat;
    if (!os_file_stat(dropped, &stat)) return;
    if (!stat.is_folder) dropped = folder_of(dropped);
    if (!dropped.size) return;
    strbuf_set(&path_field, dropped);
    // The path's saved flag follows its new text; then the query takes the
    // keys, as the next thing to change.
    results_nav.focused = false;
    dropdown_open = false;
    focused_field = &path_field;
    field_text_changed(&path_field);
    focused_field = &query_field;
    select_only(0, (i32)query_field.size);
}

static void open_program_folder() { ui_effects.shell_open(os_exe_folder()); }

// Enter, Escape and Tab act once per press; moving keys repeat.
static bool acts_once(u16 key) { return key == OS_KEY_ENTER || key == OS_KEY_ESCAPE || key == OS_KEY_TAB; }

static void route_key(OsEvent *event) {
    u16 key = event->key.key;
    bool fresh_press = event->key.state == OS_STATE_PRESSED;
    bool repeat = event->key.state == OS_STATE_REPEAT && !acts_once(key);
    if (focused_field) results_nav.focused = false; // a click or Tab gave a field the keys
    if ((fresh_press || repeat) && results_key(key, key_held(OS_KEY_SHIFT), key_held(OS_KEY_CONTROL))) return;
    StrBuf *field = focused_field;
    if (event->key.state != OS_STATE_RELEASED && zoom_by_key(key)) return;
    MatchToggle toggle;
    if (key >= 'A' && key <= 'Z' && toggle_of_key(key, &toggle)) {
        if (fresh_press) flip_toggle(toggle);
        return;
    }
    if (field && fresh_press && key == OS_KEY_ENTER) {
        if (field == &path_field) accept_first_completion();
        return;
    }
    if (field && fresh_press && key == OS_KEY_TAB) {
        // Query, path, files and round again; Shift goes back.
        StrBuf *order[] = {&query_field, &path_field, &filter_field};
        u32 at = field == &path_field ? 1 : field == &filter_field ? 2 : 0;
        focused_field = order[(at + (key_held(OS_KEY_SHIFT) ? 2 : 1)) % 3];
        select_only(0, (i32)focused_field->size);
    } else if (field) {
        dropdown_open = false;
        if (edit_text_field(field, event, held_modifiers())) field_text_changed(field);
    }
    if (fresh_press && key == OS_KEY_ESCAPE) open_program_folder();
}

static void route_character(OsEvent *event) {
    u32 code = event->character.code;
    // Typing while the results have the keys goes on in the query.
    if (results_nav.focused && !focused_field && code >= 0x20 && code != 0x7F) focus_query_field();
    StrBuf *field = focused_field;
    MatchToggle toggle;
    if (!field || code == '\t' || code == '\n' || (code < 0x80 && toggle_of_key(code, &toggle))) return;
    dropdown_open = false;
    if (edit_text_field(field, event, held_modifiers())) field_text_changed(field);
}

void handle_os_event(OsEvent *event) {
    input_init();
    if (!key_table) return;
    u64 now = os_get_microseconds((u64)os_get_ticks());
    switch (event->kind) {
    case OS_EVENT_MOUSE_MOVE:
        record_pointer_event(OS_KEY_MOUSE_MOTION, KeyPos{event->mouse.x, event->mouse.y}, now);
        break;
    case OS_EVENT_MOUSE_BUTTON: {
        if (event->button.button >= KEY_TABLE_SIZE) break;
        // A press acts where it happens, even when no movement told where
        // the pointer is (right after it entered the window, say).
        KeyPos position = {event->button.x, event->button.y};
        if (event->button.state != OS_STATE_RELEASED) record_pointer_event(OS_KEY_MOUSE_MOTION, position, now);
        record_press_or_release(event->button.button, event->button.state != OS_STATE_RELEASED, position, now);
        if (event->button.state == OS_STATE_DOUBLE_CLICK) key_table[event->button.button].flags |= KEY_DOUBLE;
        if (event->button.state != OS_STATE_RELEASED) press_waits = true;
        break;
    }
    case OS_EVENT_FILE_DROP:
        take_dropped_folder(event->drop.names, event->drop.count);
        break;
    case OS_EVENT_MOUSE_WHEEL:
        record_pointer_event(OS_KEY_MOUSE_WHEEL, KeyPos{0, event->wheel.steps}, now);
        if (key_held(OS_KEY_CONTROL)) zoom_text(ui_settings.font_size + event->wheel.steps);
        else scroll_results(event->wheel.steps);
        break;
    case OS_EVENT_KEY:
        if (event->key.key >= KEY_TABLE_SIZE) break;
        if (press_waits) {
            array_push(&events_after_press, sizeof(OsEvent), event);
            break;
        }
        record_press_or_release(event->key.key, event->key.state != OS_STATE_RELEASED, KeyPos{0, 0}, now);
        route_key(event);
        break;
    case OS_EVENT_CHAR:
        if (press_waits) array_push(&events_after_press, sizeof(OsEvent), event);
        else route_character(event);
        break;
    default:
        break;
    }
}
