#include "app/settings.h"

#include <cmath>
#include <cstring>

#include "app/click.h"
#include "app/main.h"
#include "foundation/number.h"
#include "platform/os.h"
#include "render/font.h"
#include "render/text.h"
#include "search/search.h"
#include "ui/state.h"

static const i32 DEFAULT_FONT_SIZE = UiSettings{}.font_size;
static const i32 DEFAULT_LINE_HEIGHT = UiSettings{}.line_height;
static const i32 DEFAULT_TEXT_Y_OFFSET = UiSettings{}.text_y_offset;
// The display density the default size is meant for.
static const i32 DEFAULT_DPI = 96;
static const i64 DEFAULT_MAX_FILE_SIZE = (i64)SearchOptions{}.max_file_size;
static const Str DEFAULT_FONT_FILE = S("source_code_pro.otf");

i32 font_size = DEFAULT_FONT_SIZE;
i32 line_height = DEFAULT_LINE_HEIGHT;
i32 text_y_offset = DEFAULT_TEXT_Y_OFFSET;
TextMetricRules text_metric_rules;
bool show_full_paths = false;
bool remember_last_path = true;
bool remember_last_query = true;
i64 max_file_size = DEFAULT_MAX_FILE_SIZE;
bool use_ignore_files = true;
bool skip_binary_files = true;
Str file_filter = {};
u32 search_threads = 0;
i64 memory_cache_mb = -1;
Str left_click_cmd = os_default_click_template(false);
Str right_click_cmd = os_default_click_template(true);
u8 ignore_case = IGNORE_CASE_NO;
bool whole_word = false;
bool regex = false;

// The font paths the last load_settings tried, for the start-up error line.
static StrBuf fonts_tried;
// The file's contents, kept because the click commands are views into it.
static Str settings_text;
// Whether the file named a left click command (an empty one included).
static bool left_click_set;

// Digits anywhere in the text, in order; a leading "-" makes it negative,
// and 0 or less keeps the default text metrics (see load_settings_in); the
// rest stays within the text sizes the interface draws.
static i32 read_font_size(Str value) {
    i32 magnitude = 0;
    for (u64 i = 0; i < value.size; i++) {
        if (!char_is_digit(value.data[i])) continue;
        magnitude = magnitude * 10 + (value.data[i] - '0');
        if (magnitude > LARGEST_TEXT_SIZE) magnitude = LARGEST_TEXT_SIZE; // saturates: later digits only grow it
    }
    bool negative = value.size > 0 && value.data[0] == '-';
    if (negative || magnitude == 0) return 0;
    return magnitude < SMALLEST_TEXT_SIZE ? SMALLEST_TEXT_SIZE : magnitude;
}

static i64 saturating_add(i64 a, i64 b) {
    i64 sum;
    return __builtin_add_overflow(a, b, &sum) ? (b < 0 ? INT64_MIN : INT64_MAX) : sum;
}
static i64 saturating_multiply(i64 a, i64 b) { // a, b >= 0
    i64 product;
    return __builtin_mul_overflow(a, b, &product) ? INT64_MAX : product;
}

// Digits anywhere in the text, saturating; a leading "-" or no digits gives
// 0, one thread per usable core.
static const u32 MAX_SEARCH_THREADS = 256;
static u32 read_thread_count(Str value) {
    u32 count = 0;
    for (u64 i = 0; i < value.size; i++) {
        if (!char_is_digit(value.data[i])) continue;
        count = count * 10 + (u32)(value.data[i] - '0');
        if (count > MAX_SEARCH_THREADS) count = MAX_SEARCH_THREADS;
    }
    return value.size > 0 && value.data[0] == '-' ? 0 : count;
}

// Digits anywhere in the text, saturating at the end of the 64-bit range;
// a leading "-" or no digits gives -1, the default budget.
static i64 read_megabytes(Str value) {
    i64 megabytes = 0;
    bool digits = false;
    for (u64 i = 0; i < value.size; i++) {
        if (!char_is_digit(value.data[i])) continue;
        digits = true;
        megabytes = saturating_add(saturating_multiply(megabytes, 10), value.data[i] - '0');
    }
    return !digits || value.data[0] == '-' ? -1 : megabytes;
}

// A sum of terms such as "10MB", "- 512k" or "2 G"; reading stops at the
// first term that does not start with a digit. Numbers, units and the sum
// stop at the ends of the 64-bit range instead of wrapping.
static i64 read_byte_size(Str value) {
    i64 total = 0;
    u64 i = 0;
    auto skip_blanks = [&]() {
        while (i < value.size && char_is_white_space(value.data[i])) i++;
    };
    while (i < value.size) {
        bool negative = value.data[i] == '-';
        if (negative) {
            i++;
            skip_blanks();
        }
        if (i >= value.size || !char_is_digit(value.data[i])) break;
        i64 number = 0;
        while (i < value.size && char_is_digit(value.data[i])) {
            number = saturating_add(saturating_multiply(number, 10), value.data[i++] - '0');
        }
        skip_blanks();
        if (i < value.size) {
            switch (value.data[i++]) {
            case 'K': case 'k': number = saturating_multiply(number, 1000ll); break;
            case 'M': case 'm': number = saturating_multiply(number, 1000000ll); break;
            case 'G': case 'g': number = saturating_multiply(number, 1000000000ll); break;
            case 'T': case 't': number = saturating_multiply(number, 1000000000000ll); break;
            default: break;
            }
            if (i < value.size && (value.data[i] == 'B' || value.data[i] == 'b')) i++;
            skip_blanks();
        }
        total = saturating_add(total, negative ? -number : number);
    }
    return total;
}

u8 read_ignore_case(Str value) {
    static const char SMART[] = "smart";
    bool smart = value.size == sizeof(SMART) - 1;
    for (u64 i = 0; smart && i < value.size; i++) smart = (value.data[i] | 0x20) == SMART[i];
    if (smart) return IGNORE_CASE_SMART;
    return str_to_bool(value) ? IGNORE_CASE_YES : IGNORE_CASE_NO;
}

static void note_font_tried(Str path) {
    if (fonts_tried.size) strbuf_append(&fonts_tried, 2, ", ");
    strbuf_append(&fonts_tried, 1, "\"");
    strbuf_append(&fonts_tried, path.size, path.data);
    strbuf_append(&fonts_tried, 1, "\"");
}

// A later font_file line replaces the font loaded before it.
static void replace_font(Font loaded) {
    font_release(&font);
    font = loaded;
}

static void load_font_file(Str path) {
    note_font_tried(path);
    replace_font(load_font(path));
}

// Quotes around the whole value are dropped; a path that starts with neither
// "/" nor a backslash and has no ":" is relative to the settings' folder.
static void load_font_setting(Str value, Str folder) {
    if (value.size >= 2 && value.data[0] == '"' && value.data[value.size - 1] == '"') {
        value = Str{value.size - 2, value.data + 1};
    }
    bool relative = value.size > 0 && value.data[0] != '/' && value.data[0] != '\\' &&
                    !memchr(value.data, ':', value.size);
    if (relative) {
        Str parts[] = {folder, value, Str{}};
        value = str_join(&frame_arena, parts);
    } else {
        value = str_copy(&frame_arena, value); // the font loader wants a NUL after the path
    }
    load_font_file(value);
}

static void apply_setting(Str key, Str value, Str folder) {
    if (str_equal(key, S("font_file"))) load_font_setting(value, folder);
    else if (str_equal(key, S("font_size"))) font_size = read_font_size(value);
    else if (str_equal(key, S("line_height"))) text_metric_rules.line_height_set = true, text_metric_rules.line_height = str_to_f64(value);
    else if (str_equal(key, S("text_y_offset"))) text_metric_rules.text_y_offset_set = true, text_metric_rules.text_y_offset = str_to_f64(value);
    else if (str_equal(key, S("show_full_paths"))) show_full_paths = str_to_bool(value);
    else if (str_equal(key, S("remember_last_path"))) remember_last_path = str_to_bool(value);
    else if (str_equal(key, S("remember_last_query"))) remember_last_query = str_to_bool(value);
    else if (str_equal(key, S("max_file_size"))) max_file_size = read_byte_size(value);
    else if (str_equal(key, S("search_threads"))) search_threads = read_thread_count(value);
    else if (str_equal(key, S("memory_cache_mb"))) memory_cache_mb = read_megabytes(value);
    else if (str_equal(key, S("ignore_case"))) ignore_case = read_ignore_case(value);
    else if (str_equal(key, S("whole_word"))) whole_word = str_to_bool(value);
    else if (str_equal(key, S("regex"))) regex = str_to_bool(value);
    else if (str_equal(key, S("use_ignore_files"))) use_ignore_files = str_to_bool(value);
    else if (str_equal(key, S("skip_binary_files"))) skip_binary_files = str_to_bool(value);
    else if (str_equal(key, S("file_filter"))) file_filter = value;
    else if (str_equal(key, S("right_click_cmd"))) right_click_cmd = value;
    else if (str_equal(key, S("left_click_cmd"))) {
        left_click_cmd = value;
        left_click_set = true;
    }
}

// Entries are "key value" up to the line feed; a key alone takes the next
// non-blank line as its value, "#" at a key's place starts a comment line.
static void apply_settings_text(Str text, Str folder) {
    u64 i = 0;
    while (i < text.size) {
        while (i < text.size && char_is_white_space(text.data[i])) i++;
        if (i >= text.size) break;
        if (text.data[i] == '#') {
            const char *feed = (const char *)memchr(text.data + i, '\n', text.size - i);
            if (!feed) break;
            i = (u64)(feed - text.data) + 1;
            continue;
        }
        u64 key_start = i;
        while (i < text.size && !char_is_white_space(text.data[i])) i++;
        Str key = {i - key_start, text.data + key_start};
        while (i < text.size && char_is_white_space(text.data[i])) i++;
        u64 value_start = i;
        const char *feed = (const char *)memchr(text.data + i, '\n', text.size - i);
        u64 value_end = feed ? (u64)(feed - text.data) : text.size;
        i = feed ? value_end + 1 : text.size;
        while (value_end > value_start && char_is_white_space(text.data[value_end - 1])) value_end--;
        apply_setting(key, Str{value_end - value_start, text.data + value_start}, folder);
    }
}

void load_settings_in(Str folder) {
    // The size starts at 0 so that the fallback below can tell whether the
    // file set it.
    font_size = 0;
    text_metric_rules = TextMetricRules{};
    show_full_paths = false;
    remember_last_path = true;
    remember_last_query = true;
    max_file_size = DEFAULT_MAX_FILE_SIZE;
    search_threads = 0;
    memory_cache_mb = -1;
    ignore_case = IGNORE_CASE_NO;
    whole_word = false;
    regex = false;
    use_ignore_files = true;
    skip_binary_files = true;
    file_filter = Str{};
    left_click_set = false;
    right_click_cmd = os_default_click_template(true);
    replace_font(Font{});
    strbuf_set(&fonts_tried, S(""));

    Str parts[] = {folder, S("settings.txt"), Str{}};
    os_free_file(&settings_text);
    settings_text = os_read_file(str_join(&frame_arena, parts));
    if (settings_text.data) apply_settings_text(settings_text, folder);
    // Looked up once: PATH is not searched again at each click.
    if (!left_click_set) left_click_cmd = default_left_click_cmd();

    if (font_size <= 0) {
        // Row metrics are set together with a size; without one they take
        // the default rules at the display's size.
        text_metric_rules = TextMetricRules{};
        font_size = default_font_size(os_get_monitors()->dpi);
    }
    if (max_file_size < 0) max_file_size = 0;
    if (!font_loaded(font)) {
        Str default_parts[] = {folder, DEFAULT_FONT_FILE, Str{}};
        load_font_file(str_join(&frame_arena, default_parts));
    }
    TextMetrics metrics = text_metrics_at(font_size, text_metric_rules);
    line_height = metrics.line_height;
    text_y_offset = metrics.text_y_offset; // the font's ascent places the baseline
    ui_settings = UiSettings{font_size,      line_height,     text_y_offset,
                             show_full_paths, left_click_cmd, right_click_cmd,
                             SearchOptions{(u64)max_file_size, MatchOptions{ignore_case, whole_word, regex}}};
    ui_settings.text_metric_rules = text_metric_rules;
    ui_settings.start_font_size = font_size;
    ui_settings.search.use_ignore_files = use_ignore_files;
    ui_settings.search.skip_binary_files = skip_binary_files;
    ui_settings.search.threads = search_threads;
    ui_settings.search.memory_cache_mb = memory_cache_mb;
}

void load_settings() { load_settings_in(os_exe_folder()); }

i32 default_font_size(i32 dpi) {
    if (dpi <= DEFAULT_DPI) return DEFAULT_FONT_SIZE;
    return (i32)(((i64)DEFAULT_FONT_SIZE * dpi + DEFAULT_DPI / 2) / DEFAULT_DPI);
}

bool check_font_loaded() {
    if (font_loaded(font)) return true;
    os_print("Error: no font could be loaded; tried %s\n", fonts_tried.data ? fonts_tried.data : "nothing");
    return false;
}
