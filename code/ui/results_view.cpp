#include "ui/results_view.h"

#include <initializer_list>

#include "foundation/number.h"
#include "render/text.h"
#include "search/search.h"
#include "ui/effects.h"
#include "ui/input.h"
#include "ui/state.h"

const u32 SEARCHING_FRAME_COLOUR = 0xFFFFFF00;
const u32 MATCHING_COMPLETION_COLOUR = 0xFF00FFFF;
const u32 OTHER_COMPLETION_COLOUR = 0xFF7F7F7F;
const u32 FILE_NAME_COLOUR = 0xFFFFFF00;
const u32 FOLDER_COLOUR = 0xFF7F7F7F;
const u32 ROW_LABEL_COLOUR = 0xFF00FFFF;
const u32 MATCH_COLOUR = 0xFFFFFFFF;
const u32 MATCH_HOVERED_COLOUR = 0xFF00FF00;
const u32 SCROLL_SEPARATOR_COLOUR = 0xFF505050;
const u32 SCROLL_TRACK_COLOUR = 0xFF323232;
const u32 SCROLL_THUMB_COLOUR = 0xFF646464;
const u32 SCROLL_OUTLINE_COLOUR = 0xFFA0A0A0;
const u32 SCROLL_GRIP_COLOUR = 0xFFC8C8C8;

const i32 COMPLETION_X = 10;
const i32 HEADER_X = 10;
const i32 MATCH_X = 30;
const i32 SCROLL_BAR_WIDTH = 10;

struct ViewFrame {
    Canvas *canvas;
    Rect clip;
    i32 width, height; // client area
    i32 y;             // top of the next row
};

static i32 draw_row_text(ViewFrame *view, i32 x, u32 colour, Str text) {
    i32 size = ui_settings.font_size;
    return draw_text(view->canvas, x, view->y + ui_settings.text_y_offset, size, size, colour, text).width;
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
    return str_offset_after_last(str_normalize_path(str_of(path_field), false), '/');
}

static void draw_header(ViewFrame *view, const ResultFile *file, u64 folder_prefix) {
    Str folder = file->folder;
    u64 skip = folder_prefix < folder.size ? folder_prefix : folder.size;
    i32 name_width = draw_row_text(view, HEADER_X, FILE_NAME_COLOUR, file->name);
    draw_row_text(view, HEADER_X + name_width + ui_settings.font_size / 2, FOLDER_COLOUR,
                  Str{folder.size - skip, folder.data + skip});
    view->y += ui_settings.line_height;
}

static void run_click(const Str &command_template, const ResultFile *file, const ResultLine *line) {
    strbuf_set(&scratch_text, command_template);
    ui_effects.run_click_command(file, line);
}

static void draw_match(ViewFrame *view, RowLayout *layout, const ResultFile *file, const ResultLine *line) {
    scratch_text.size = 0;
    strbuf_append(&scratch_text, 1, ":");
    strbuf_insert_i64(&scratch_text, scratch_text.size, line->row);
    strbuf_append(&scratch_text, 1, " ");
    i32 label_width = draw_row_text(view, MATCH_X, ROW_LABEL_COLOUR, str_of(scratch_text));
    // Only the height decides: the whole width of the row reacts.
    bool hovered = view->y <= layout->mouse_y && layout->mouse_y < view->y + ui_settings.line_height;
    if (hovered && !layout->click_consumed) {
        if (key_pressed(OS_KEY_MOUSE_LEFT)) {
            layout->click_consumed = true;
            run_click(ui_settings.left_click_cmd, file, line);
        } else if (key_pressed(OS_KEY_MOUSE_RIGHT)) {
            layout->click_consumed = true;
            run_click(ui_settings.right_click_cmd, file, line);
        }
    }
    draw_row_text(view, MATCH_X + label_width, hovered ? MATCH_HOVERED_COLOUR : MATCH_COLOUR, line->text);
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
        }
        if (!line->is_file_header) draw_match(view, layout, file, line);
    }
}

// Shows position and proportion only; it does not react to the mouse.
static void draw_scroll_bar(ViewFrame *view, i32 top) {
    i32 visible = view->height - top;
    i64 content = (i64)result_line_count() * ui_settings.line_height; // beyond 32 bits for millions of rows
    if (content == 0 || visible > content) return;
    i32 thumb_height = visible < content ? (i32)((f32)visible / (f32)content * (f32)visible) : visible;
    i32 thumb_top =
        (i32)((f32)ui_settings.line_height * (f32)result_scroll.load() / (f32)content * (f32)visible + (f32)top);
    i32 x = view->width - SCROLL_BAR_WIDTH;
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

void draw_result_view(RowLayout *layout) {
    Canvas *canvas = &main_window->canvas;
    ViewFrame view = {canvas, canvas_bounds(*canvas), main_window->client_w, main_window->client_h, layout->y};
    i32 top = layout->y;
    if (search_running.load()) draw_searching_frame(&view, top);
    draw_completions(&view, completion_match_count(), completion_match, MATCHING_COMPLETION_COLOUR);
    draw_completions(&view, completion_other_count(), completion_other, OTHER_COMPLETION_COLOUR);
    draw_result_rows(&view, layout);
    draw_scroll_bar(&view, top);
}
