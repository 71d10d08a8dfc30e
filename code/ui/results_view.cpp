#include "ui/results_view.h"

#include <initializer_list>

#include "foundation/number.h"
#include "foundation/utf8.h"
#include "render/text.h"
#include "search/search.h"
#include "ui/edit.h"
#include "ui/effects.h"
#include "ui/input.h"
#include "ui/results_nav.h"
#include "ui/state.h"
#include "ui/status.h"

const u32 SEARCHING_FRAME_COLOUR = 0xFFFFFF00;
const u32 MATCHING_COMPLETION_COLOUR = 0xFF00FFFF;
const u32 OTHER_COMPLETION_COLOUR = 0xFF7F7F7F;
const u32 FILE_NAME_COLOUR = 0xFFFFFF00;
const u32 FOLDER_COLOUR = 0xFF7F7F7F;
const u32 ROW_LABEL_COLOUR = 0xFF00FFFF;
const u32 MATCH_COLOUR = 0xFFFFFFFF;
const u32 MATCH_HOVERED_COLOUR = 0xFF00FF00;
// Behind the matched bytes: reads under both match colours.
const u32 MATCH_BACKGROUND_COLOUR = 0xFF6A5314;
const u32 SCROLL_SEPARATOR_COLOUR = 0xFF505050;
const u32 SCROLL_TRACK_COLOUR = 0xFF323232;
const u32 SCROLL_THUMB_COLOUR = 0xFF646464;
const u32 SCROLL_OUTLINE_COLOUR = 0xFFA0A0A0;
const u32 SCROLL_GRIP_COLOUR = 0xFFC8C8C8;
const u32 CURRENT_ROW_COLOUR = 0xFF2E3C50;
const u32 STATUS_SEPARATOR_COLOUR = 0xFF505050;
const u32 STATUS_BACKGROUND_COLOUR = 0xFF1A1A1A;
const u32 STATUS_TEXT_COLOUR = 0xFFC0C0C0;

const i32 COMPLETION_X = 10;
const i32 HEADER_X = 10;
const i32 MATCH_X = 30;
const i32 SCROLL_BAR_WIDTH = 10;
const i32 MIN_THUMB_HEIGHT = 20;
const i32 STATUS_X = 10;
// Match rows show control bytes and lay tabs out in columns.
const u32 MATCH_TEXT_FLAGS = TEXT_CONTROL_PICTURES | TEXT_TAB_STOPS;
// A match too far right is shown from this many characters before it.
const u32 CONTEXT_CHARACTERS = 8;

struct ViewFrame {
    Canvas *canvas;
    Rect clip;
    i32 width, height; // the client area's width; the result area's bottom (the status line's separator)
    i32 y;             // top of the next row
    i32 label_width;   // of the row labels of the current file's group
};

// The status line's row at the bottom of the client area: its top.
static i32 status_line_top(i32 client_height) { return client_height - (ui_settings.line_height + 4); }

static i32 draw_row_text(ViewFrame *view, i32 x, u32 colour, Str text) {
    i32 size = ui_settings.font_size;
    return draw_text(view->canvas, x, view->y + ui_settings.text_y_offset, size, size, colour, text).width;
}

static i32 text_width(Str text) {
    i32 size = ui_settings.font_size;
    return measure_text(size, size, text).width;
}

static void fill(ViewFrame *view, Rect rect, u32 colour) { fill_rect(view->canvas, view->clip, rect, colour); }

static void draw_searching_frame(ViewFrame *view, i32 top) {
    i32 w = view->width, h = view->height;
    fill(view, Rect{0, top, w, 2}, SEARCHING_FRAME_COLOUR);
    fill(view, Rect{0, h - 2, w, 2}, SEARCHING_FRAME_COLOUR);
    fill(view, Rect{0, top + 2, 2, h - top - 4}, SEARCHING_FRAME_COLOUR);
    fill(view, Rect{w - 2, top + 2, 2, h - top - 4}, SEARCHING_FRAME_COLOUR);
}

static void draw_completions(ViewFrame *view, u64 count, Str (*entry)(u64), u32 colour) {
    for (u64 i = 0; i < count && view->y < view->height; i++) {
        draw_row_text(view, COMPLETION_X, colour, entry(i));
        view->y += ui_settings.line_height;
    }
}

// Folders in headers leave out what the path field already shows: the
// bytes up to and including its last "/".
static u64 shown_folder_prefix() {
    if (ui_settings.show_full_paths) return 0;
    return str_offset_after_last(str_normalize_path(str_of(searched_path), false), '/');
}

static void draw_header(ViewFrame *view, const ResultFile *file, u64 folder_prefix) {
    Str folder = file->folder;
    u64 skip = folder_prefix < folder.size ? folder_prefix : folder.size;
    i32 name_width = draw_row_text(view, HEADER_X, FILE_NAME_COLOUR, file->name);
    draw_row_text(view, HEADER_X + name_width + ui_settings.font_size / 2, FOLDER_COLOUR,
                  Str{folder.size - skip, folder.data + skip});
    view->y += ui_settings.line_height;
}

// A press on a match row runs its command; the second press of a double
// click is taken and runs nothing, so a double click runs it once.
static void click_match(RowLayout *layout, const ResultFile *file, const ResultLine *line) {
    bool left = key_pressed(OS_KEY_MOUSE_LEFT), right = !left && key_pressed(OS_KEY_MOUSE_RIGHT);
    if (!left && !right) return;
    layout->click_consumed = true;
    u16 button = left ? OS_KEY_MOUSE_LEFT : OS_KEY_MOUSE_RIGHT;
    if (key_table[button].flags & KEY_DOUBLE) return;
    run_click_template(left ? ui_settings.left_click_cmd : ui_settings.right_click_cmd, file, line);
}

static void set_row_label(u64 row) {
    scratch_text.size = 0;
    strbuf_append(&scratch_text, 1, ":");
    strbuf_insert_u64(&scratch_text, scratch_text.size, row);
    strbuf_append(&scratch_text, 1, " ");
}

// Row numbers stand right-aligned in their file's group, so its texts share
// one column: as wide as the label of the group's last (largest) row. Rows
// arrive in order; a very long group is looked through for so many only.
static i32 group_label_width(u64 first) {
    const u64 looked_through = 4096;
    u64 count = result_line_count(), last = count;
    for (u64 i = first; i < count && i - first < looked_through && !result_line(i)->is_file_header; i++) last = i;
    if (last == count) return 0;
    set_row_label(result_line(last)->row);
    return text_width(str_of(scratch_text));
}

struct MatchSpan {
    i32 start_x, end_x;
};

// Where the bytes from start to end lie when the text is drawn at x.
static MatchSpan match_span(i32 x, Str text, u64 start, u64 end) {
    TextLayout layout = text_layout(x, 0, ui_settings.font_size, ui_settings.font_size, text, MATCH_TEXT_FLAGS);
    MatchSpan span = {-1, -1};
    TextStep step;
    while (text_layout_next(&layout, &step)) {
        if (span.start_x < 0 && step.offset >= start) span.start_x = step.pen_x;
        if (step.offset >= end) {
            span.end_x = step.pen_x;
            return span;
        }
    }
    if (span.start_x < 0) span.start_x = layout.pen_x;
    span.end_x = layout.pen_x;
    return span;
}

// The match on its background. A text cut before a far match, and a match
// that would start right of the visible width (then shown from shortly
// before it), begin with a dim "...".
static void draw_match_text(ViewFrame *view, i32 x, u32 colour, const ResultLine *line) {
    i32 size = ui_settings.font_size, baseline = view->y + ui_settings.text_y_offset;
    Str text = line->text, ellipsis = S("\xE2\x80\xA6");
    u64 start = line->match_start < text.size ? line->match_start : text.size;
    u64 end = line->match_size < text.size - start ? start + line->match_size : text.size;
    i32 right = view->width - SCROLL_BAR_WIDTH - 1;
    i32 ellipsis_width = measure_text(size, size, ellipsis).width;
    i32 text_x = line->text_cut ? x + ellipsis_width : x;
    MatchSpan span = match_span(text_x, text, start, end);
    bool cut_here = span.start_x > right - size;
    if (cut_here) {
        u64 cut = start;
        for (u32 i = 0; i < CONTEXT_CHARACTERS && cut > 0; i++) cut = utf8_boundary_at_or_before(text, cut - 1);
        text = Str{text.size - cut, text.data + cut};
        start -= cut;
        end -= cut;
        text_x = x + ellipsis_width;
        span = match_span(text_x, text, start, end);
    }
    if (line->text_cut || cut_here) draw_text(view->canvas, x, baseline, size, size, dim_colour(colour), ellipsis);
    if (end > start) {
        Rect background = {span.start_x, view->y, span.end_x - span.start_x, ui_settings.line_height};
        fill(view, background, MATCH_BACKGROUND_COLOUR);
    }
    draw_text(view->canvas, text_x, baseline, size, size, colour, text, MATCH_TEXT_FLAGS);
}

static void draw_match(ViewFrame *view, RowLayout *layout, const ResultFile *file, const ResultLine *line,
                       bool current) {
    if (current) fill(view, Rect{0, view->y, view->width, ui_settings.line_height}, CURRENT_ROW_COLOUR);
    set_row_label(line->row);
    i32 label_width = text_width(str_of(scratch_text));
    draw_row_text(view, MATCH_X + view->label_width - label_width, ROW_LABEL_COLOUR, str_of(scratch_text));
    // Only the height decides: the whole width of the row reacts.
    bool hovered = view->y <= layout->mouse_y && layout->mouse_y < view->y + ui_settings.line_height &&
                   layout->mouse_y < view->height;
    if (hovered && !layout->click_consumed) click_match(layout, file, line);
    draw_match_text(view, MATCH_X + view->label_width, hovered ? MATCH_HOVERED_COLOUR : MATCH_COLOUR, line);
    view->y += ui_settings.line_height;
}

// From the first row shown; the first visible match always gets its file's
// header above it.
static void draw_result_rows(ViewFrame *view, RowLayout *layout) {
    u64 count = result_line_count(), folder_prefix = shown_folder_prefix();
    bool header_drawn = false;
    for (u64 i = (u64)result_scroll.load(); i < count && view->y < view->height; i++) {
        const ResultLine *line = result_line(i);
        const ResultFile *file = result_file(line->file_index);
        if (line->is_file_header || !header_drawn) {
            draw_header(view, file, folder_prefix);
            header_drawn = true;
            view->label_width = group_label_width(line->is_file_header ? i + 1 : i);
        }
        bool current = results_nav.focused && !focused_field && (i64)i == results_nav.current;
        if (!line->is_file_header) draw_match(view, layout, file, line, current);
    }
}

// The scroll bar's track runs along the whole result area; the thumb shows
// what part of the rows is in view and where, and is never shorter than
// MIN_THUMB_HEIGHT.
struct ScrollBar {
    bool shown; // only when the rows do not all fit
    i32 x, top, height;
    i32 thumb_top, thumb_height;
    i64 last; // the largest first row
};

static ScrollBar scroll_bar_of(const ViewFrame &view, i32 top) {
    ScrollBar bar = {};
    bar.last = last_result_scroll();
    bar.x = view.width - SCROLL_BAR_WIDTH;
    bar.top = top;
    bar.height = view.height - top;
    bar.shown = bar.last > 0 && bar.height > 0;
    if (!bar.shown) return bar;
    f64 part = (f64)results_nav.rows_visible / (f64)result_line_count();
    i32 thumb = (i32)(part * bar.height);
    if (thumb < MIN_THUMB_HEIGHT) thumb = MIN_THUMB_HEIGHT;
    if (thumb > bar.height) thumb = bar.height;
    bar.thumb_height = thumb;
    bar.thumb_top = top + (i32)((f64)(bar.height - thumb) * (f64)result_scroll.load() / (f64)bar.last);
    return bar;
}

// Before the rows, so a press on the bar never reaches the row beside it: a
// press on the thumb grabs it, a press on the track above or below it moves
// a page; while held, the thumb follows the pointer.
static void scroll_bar_input(const ScrollBar &bar, RowLayout *layout) {
    if (!key_held(OS_KEY_MOUSE_LEFT)) results_nav.dragging = false;
    if (!bar.shown) return;
    i32 y = layout->mouse_y;
    bool on_bar = layout->mouse_x >= bar.x && y >= bar.top && y < bar.top + bar.height;
    if (on_bar && !layout->click_consumed && key_pressed(OS_KEY_MOUSE_LEFT)) {
        layout->click_consumed = true;
        consume_press(OS_KEY_MOUSE_LEFT);
        consume_press(OS_KEY_MOUSE_RIGHT);
        i64 page = results_nav.rows_visible > 1 ? results_nav.rows_visible - 1 : 1;
        if (y < bar.thumb_top) scroll_results_to(result_scroll.load() - page);
        else if (y >= bar.thumb_top + bar.thumb_height) scroll_results_to(result_scroll.load() + page);
        else {
            results_nav.dragging = true;
            results_nav.grab_offset = y - bar.thumb_top;
        }
        return;
    }
    i32 travel = bar.height - bar.thumb_height;
    if (results_nav.dragging && travel > 0) {
        f64 at = (f64)(y - results_nav.grab_offset - bar.top) / (f64)travel;
        scroll_results_to((i64)(at * (f64)bar.last + 0.5));
    }
}

static void draw_scroll_bar(ViewFrame *view, const ScrollBar &bar) {
    if (!bar.shown) return;
    i32 x = bar.x, top = bar.top, visible = bar.height;
    i32 thumb_top = bar.thumb_top, thumb_height = bar.thumb_height;
    fill(view, Rect{x - 1, top, 1, visible}, SCROLL_SEPARATOR_COLOUR);
    fill(view, Rect{x, top, SCROLL_BAR_WIDTH, visible}, SCROLL_TRACK_COLOUR);
    fill(view, Rect{x, thumb_top, SCROLL_BAR_WIDTH, thumb_height}, SCROLL_THUMB_COLOUR);
    fill(view, Rect{x, thumb_top, SCROLL_BAR_WIDTH, 1}, SCROLL_OUTLINE_COLOUR);
    fill(view, Rect{x, thumb_top + thumb_height - 1, SCROLL_BAR_WIDTH, 1}, SCROLL_OUTLINE_COLOUR);
    fill(view, Rect{x, thumb_top + 1, 1, thumb_height - 2}, SCROLL_OUTLINE_COLOUR);
    fill(view, Rect{view->width - 1, thumb_top + 1, 1, thumb_height - 2}, SCROLL_OUTLINE_COLOUR);
    f64 middle = thumb_height * 0.5 + thumb_top;
    for (f64 offset : {-8.0, -1.0, 6.0}) {
        fill(view, Rect{view->width - 6, (i32)(middle + offset), 2, 2}, SCROLL_GRIP_COLOUR);
    }
}

// Cuts the text to its longest start that fits the width with "…" after it.
static void fit_with_ellipsis(StrBuf *text, i32 width) {
    static const Str ELLIPSIS = S("\xE2\x80\xA6");
    if (text_width(str_of(*text)) <= width) return;
    i32 room = width - text_width(ELLIPSIS);
    u64 size = text->size;
    while (size > 0) {
        do size--;
        while (size > 0 && ((u8)text->data[size] & 0xC0) == 0x80); // whole characters only
        if (text_width(Str{size, text->data}) <= room) break;
    }
    text->size = size;
    strbuf_append(text, ELLIPSIS.size, ELLIPSIS.data);
}

// The row below the result area: what the search did, or why nothing runs.
static void draw_status_line(ViewFrame *view, i32 client_height) {
    i32 top = status_line_top(client_height);
    fill(view, Rect{0, top - 1, view->width, 1}, STATUS_SEPARATOR_COLOUR);
    fill(view, Rect{0, top, view->width, client_height - top}, STATUS_BACKGROUND_COLOUR);
    StatusFacts facts = {result_summary(), completion_match_count(), str_of(searched_path)};
    result_query_error(&facts.pattern_error, &facts.pattern_offset);
    facts.failed_command = str_of(results_nav.failed_command);
    facts.paste_unreadable = paste_unreadable;
    scratch_text.size = 0;
    status_text(facts, &scratch_text);
    fit_with_ellipsis(&scratch_text, view->width - 2 * STATUS_X);
    i32 size = ui_settings.font_size;
    draw_text(view->canvas, STATUS_X, top + 2 + ui_settings.text_y_offset, size, size, STATUS_TEXT_COLOUR,
              str_of(scratch_text));
}

void draw_result_view(RowLayout *layout) {
    Canvas *canvas = &main_window->canvas;
    i32 client_height = main_window->client_h;
    i32 bottom = status_line_top(client_height) - 1;
    ViewFrame view = {canvas, canvas_bounds(*canvas), main_window->client_w, bottom, layout->y};
    i32 top = layout->y;
    if (search_running.load()) draw_searching_frame(&view, top);
    draw_completions(&view, completion_match_count(), completion_match, MATCHING_COMPLETION_COLOUR);
    draw_completions(&view, completion_other_count(), completion_other, OTHER_COMPLETION_COLOUR);
    // Whole rows only: the last row fits above the status line.
    i32 rows = (bottom - view.y) / ui_settings.line_height;
    results_nav.rows_visible = rows > 0 ? rows : 0;
    if (result_scroll.load() > last_result_scroll()) scroll_results_to(last_result_scroll());
    ScrollBar bar = scroll_bar_of(view, top);
    scroll_bar_input(bar, layout);
    bar = scroll_bar_of(view, top);
    draw_result_rows(&view, layout);
    draw_scroll_bar(&view, bar);
    draw_status_line(&view, client_height);
}
