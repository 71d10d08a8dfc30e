#include "ui/field.h"

#include <cstring>

#include "render/text.h"
#include "search/search.h"
#include "ui/edit.h"
#include "ui/effects.h"
#include "ui/input.h"
#include "ui/state.h"

const u32 FOCUSED_ROW_COLOUR = 0xFF323232;
const u32 LABEL_COLOUR = 0xFFFFFFFF;
const u32 TEXT_HOVERED_COLOUR = 0xFFFFFFFF;
const u32 TEXT_FOCUSED_COLOUR = 0xDCFFFFFF;
const u32 TEXT_UNFOCUSED_COLOUR = 0x8CFFFFFF;
const u32 HINT_COLOUR = 0xFF7F7F7F;
const u32 SEPARATOR_COLOUR = 0xFF505050;
const u32 SELECTION_FILL_COLOUR = 0x32FFFFFF;
const u32 SELECTION_EDGE_COLOUR = 0xC8FFFFFF;
const u32 ENTRY_HOVERED_COLOUR = 0xFFFFFFFF;
const u32 ENTRY_COLOUR = 0xB4FFFFFF;

// More inactive entries than this are trimmed, oldest first, when a new text
// is saved.
const u32 MAX_INACTIVE_ENTRIES = 20;

static Canvas *window_canvas() { return &main_window->canvas; }

static bool inside(i32 x, i32 y, Rect rect) {
    return rect.x <= x && x < rect.x + rect.w && rect.y <= y && y < rect.y + rect.h;
}

// A mark's colour: lit when on, dim when off, each with its hovered shade.
static u32 mark_colour(bool on, bool hovered) {
    return on ? (hovered ? 0xFFFF0000 : 0xFFFFFF00) : (hovered ? 0xFF969696 : 0xFF505050);
}

// Whether the left button went down on the area this frame; that press is
// then hidden from the rest of the frame.
static bool mark_clicked(RowLayout *layout, Rect area, bool *hovered) {
    *hovered = inside(layout->mouse_x, layout->mouse_y, area);
    bool clicked = *hovered && !layout->click_consumed && key_pressed(OS_KEY_MOUSE_LEFT);
    if (clicked) {
        consume_press(OS_KEY_MOUSE_LEFT);
        consume_press(OS_KEY_MOUSE_RIGHT);
        needs_redraw.store(1);
    }
    return clicked;
}

bool mark_button(RowLayout *layout, Rect square, bool saved) {
    bool hovered;
    bool clicked = mark_clicked(layout, square, &hovered);
    fill_rect(window_canvas(), canvas_bounds(*window_canvas()), square, mark_colour(saved, hovered));
    return clicked;
}

static const Str TOGGLE_LABELS[TOGGLE_COUNT] = {S("Aa"), S("W"), S(".*")};

// The query row's toggles, right to left from `right`, each its label in the
// colours of a save mark. Returns the left end of the first.
static i32 draw_toggles(RowLayout *layout, i32 right, i32 top, i32 height) {
    Canvas *canvas = window_canvas();
    i32 size = ui_settings.font_size;
    i32 baseline = top + (height - size) / 2 + ui_settings.text_y_offset;
    for (u32 i = TOGGLE_COUNT; i-- > 0;) {
        MatchToggle toggle = (MatchToggle)i;
        i32 width = measure_text(size, size, TOGGLE_LABELS[i]).width + size / 2;
        Rect area = {right - width, top, width, height};
        bool hovered;
        if (mark_clicked(layout, area, &hovered)) {
            layout->click_consumed = true;
            flip_toggle(toggle);
        }
        draw_text(canvas, area.x + size / 4, baseline, size, size, mark_colour(toggle_on(toggle), hovered),
                  TOGGLE_LABELS[i]);
        right = area.x - 2;
    }
    return right;
}

static void toggle_saved_entry(SavedEntry *entry) {
    os_print("ungav %i\n", (int)entry->active);
    entry->active = entry->active ? 0 : 1;
}

static void save_new_text(Array *list, Str text) {
    if (text.size == 0) return;
    for (u64 i = 0; i < list->count; i++) {
        if (str_equal(str_of(saved_entry(*list, i)->text), text)) {
            saved_entry(*list, i)->active = 1;
            ui_effects.write_saved_list(list);
            refresh_saved_flags();
            return;
        }
    }
    u64 inactive = 0, oldest_inactive = 0;
    for (u64 i = list->count; i-- > 0;) {
        if (saved_entry(*list, i)->active) continue;
        inactive++;
        oldest_inactive = i;
    }
    if (inactive > MAX_INACTIVE_ENTRIES) {
        strbuf_free(&saved_entry(*list, oldest_inactive)->text);
        memmove(saved_entry(*list, oldest_inactive), saved_entry(*list, oldest_inactive + 1),
                (list->count - oldest_inactive - 1) * sizeof(SavedEntry));
        list->count--;
    }
    SavedEntry entry = {1, strbuf_from(text.size, text.data)};
    array_push(list, sizeof(SavedEntry), &entry);
    ui_effects.write_saved_list(list);
    refresh_saved_flags();
}

// A lit mark means the text is saved: a click on it unsaves every active
// entry with that text, as their marks in the list would.
static void unsave_text(Array *list, Str text) {
    bool changed = false;
    for (u64 i = 0; i < list->count; i++) {
        SavedEntry *entry = saved_entry(*list, i);
        if (entry->active && str_equal(str_of(entry->text), text)) {
            toggle_saved_entry(entry);
            changed = true;
        }
    }
    if (!changed) return;
    refresh_saved_flags();
    ui_effects.write_saved_list(list);
}

static void save_mark_clicked(StrBuf *field, Array *list, bool saved) {
    Str text = field == &path_field ? str_normalize_path(str_of(*field), true) : str_of(*field);
    if (saved) unsave_text(list, text);
    else save_new_text(list, text);
}

// A caret, or a selection from start_x to end_x on the line whose top is
// line_top.
static void draw_selection(Canvas *canvas, Rect clip, const TextSelection &selection, i32 start_x, i32 end_x,
                           i32 line_top) {
    i32 x = start_x, y = line_top, size = ui_settings.font_size;
    if (selection.anchor == selection.caret) {
        blend_rect(canvas, clip, Rect{x, y, 2, size}, SELECTION_EDGE_COLOUR);
        return;
    }
    i32 width = end_x - x;
    blend_rect(canvas, clip, Rect{x, y, width, size}, SELECTION_FILL_COLOUR);
    if (size <= 2 || width <= 2) blend_rect(canvas, clip, Rect{x, y, width, size}, SELECTION_EDGE_COLOUR);
    blend_rect(canvas, clip, Rect{x, y, width, 1}, SELECTION_EDGE_COLOUR);
    blend_rect(canvas, clip, Rect{x, y + size - 1, width, 1}, SELECTION_EDGE_COLOUR);
    blend_rect(canvas, clip, Rect{x, y + 1, 1, size - 2}, SELECTION_EDGE_COLOUR);
    blend_rect(canvas, clip, Rect{end_x - 1, y + 1, 1, size - 2}, SELECTION_EDGE_COLOUR);
}

// The field's text, laid out as every text is, with the focused field's
// selections drawn as the layout reaches each one's end: the fill then lies
// over the glyphs it covers, and the glyph after it is drawn over a caret.
// Returns the widest line's pen travel.
// Nothing is drawn left of `left`: a text scrolled sideways passes under it.
static i32 draw_field_content(Rect clip, i32 left, i32 x, i32 top, Str text, u32 colour, bool with_selections) {
    Canvas *canvas = window_canvas();
    i32 size = ui_settings.font_size;
    TextLayout layout = text_layout(x, top + ui_settings.text_y_offset, size, size, text);
    u64 k = 0, count = with_selections ? selections.count : 0;
    i32 start_x = x;
    TextStep step;
    while (text_layout_next(&layout, &step)) {
        i64 at = (i64)step.offset;
        const TextSelection *selection = k < count ? array_at<TextSelection>(selections, k) : nullptr;
        i32 pen_x = step.pen_x < left ? left : step.pen_x;
        if (selection && at == selection_start(*selection)) start_x = pen_x;
        if (selection && at == selection_end(*selection)) {
            draw_selection(canvas, clip, *selection, start_x, pen_x, step.pen_y - ui_settings.text_y_offset);
            selection = ++k < count ? array_at<TextSelection>(selections, k) : nullptr;
            if (selection && at == selection_start(*selection)) start_x = pen_x;
        }
        if (step.pen_x >= left) draw_text_step(canvas, clip, step, colour);
    }
    if (k < count) {
        const TextSelection &last = *array_at<TextSelection>(selections, k);
        i32 pen_x = layout.pen_x < left ? left : layout.pen_x;
        // A caret at or past the end of the text stands after its last glyph.
        if (selection_start(last) >= (i64)text.size) start_x = pen_x;
        draw_selection(canvas, clip, last, start_x, pen_x, layout.pen_y - ui_settings.text_y_offset);
    }
    return layout.size.width;
}

// How far a focused field's text moves left so that its caret stays within
// the room the row has for it; 0 while it fits.
static i32 field_scroll(Str text, i32 room, bool focused) {
    const i32 caret_width = 2;
    if (!focused || selections.count == 0) return 0;
    i32 caret = array_at<TextSelection>(selections, 0)->caret;
    u64 before = caret < 0 ? 0 : (u64)caret < text.size ? (u64)caret : text.size;
    i32 size = ui_settings.font_size;
    i32 overflow = measure_text(size, size, Str{before, text.data}).width + caret_width - room;
    return overflow > 0 ? overflow : 0;
}

// The part of the first completion that the text does not hold yet: the
// match without as many bytes as the text has after its last "/".
static Str completion_hint(Str text, Str match) {
    u64 typed = text.size - str_offset_after_last(text, '/');
    if (typed > match.size) typed = match.size;
    return Str{match.size - typed, match.data + typed};
}

static void draw_separator(i32 row) {
    Canvas *canvas = window_canvas();
    if (row < 0 || row >= canvas->height) return;
    u32 *pixels = canvas->pixels + (u64)row * (u64)canvas->width;
    for (i32 x = 0; x < canvas->width; x++) pixels[x] = SEPARATOR_COLOUR;
}

static void pick_saved_entry(StrBuf *field, SavedEntry *entry) {
    strbuf_set(field, str_of(entry->text));
    dropdown_open = false;
    field_text_changed(field);
    select_only(0, (i32)field->size);
}

static void draw_saved_list(RowLayout *layout, StrBuf *field, Array *list) {
    Canvas *canvas = window_canvas();
    i32 row_height = ui_settings.line_height + 2, mark_side = row_height - 2;
    layout->stop_frame = true;
    layout->h = row_height;
    for (u64 i = 0; i < list->count; i++) {
        SavedEntry *entry = saved_entry(*list, i);
        i32 top = layout->y;
        bool hovered = top <= layout->mouse_y && layout->mouse_y < top + row_height;
        draw_text(canvas, layout->x + layout->pad_x, top + ui_settings.text_y_offset, ui_settings.font_size,
                  ui_settings.font_size, hovered ? ENTRY_HOVERED_COLOUR : ENTRY_COLOUR, str_of(entry->text));
        Rect mark = {layout->x + layout->w - mark_side - 1, top + 1, mark_side, mark_side};
        if (mark_button(layout, mark, entry->active)) {
            layout->click_consumed = true;
            toggle_saved_entry(entry);
            refresh_saved_flags();
            ui_effects.write_saved_list(list);
        } else if (hovered && !layout->click_consumed && key_pressed(OS_KEY_MOUSE_LEFT)) {
            layout->click_consumed = true;
            pick_saved_entry(field, entry);
        }
        layout->y += row_height;
    }
}

// The character boundary nearest to x in the text laid out from text_x.
static i32 offset_at(i32 text_x, Str text, i32 x) {
    i32 size = ui_settings.font_size;
    TextLayout layout = text_layout(text_x, 0, size, size, text);
    u64 best = 0;
    i32 best_distance = x > text_x ? x - text_x : text_x - x;
    TextStep step;
    auto consider = [&](u64 offset, i32 pen_x) {
        i32 distance = x > pen_x ? x - pen_x : pen_x - x;
        if (distance < best_distance) {
            best = offset;
            best_distance = distance;
        }
    };
    while (text_layout_next(&layout, &step)) consider(step.offset, step.pen_x);
    consider(text.size, layout.pen_x);
    return (i32)best;
}

// A left press in an unfocused field focuses it with its whole text
// selected; in the focused field it puts the caret where it happened and a
// drag selects from there; a double click selects a word.
static void left_press_in_field(StrBuf *field, bool focused, i32 offset) {
    dropdown_open = false;
    needs_redraw.store(1);
    if (!focused) {
        focused_field = field;
        select_only(0, (i32)field->size);
    } else if (key_table[OS_KEY_MOUSE_LEFT].flags & KEY_DOUBLE) {
        select_word_at(field, offset);
    } else {
        select_only(offset, offset);
        mouse_selecting = field;
    }
}

void draw_input_field(RowLayout *layout, Str label, StrBuf *field, bool saved) {
    Canvas *canvas = window_canvas();
    Rect clip = canvas_bounds(*canvas);
    Rect row = {layout->x, layout->y, layout->w, layout->h};
    bool hovered = inside(layout->mouse_x, layout->mouse_y, row);
    bool focused = field == focused_field;
    if (focused) fill_rect(canvas, clip, row, FOCUSED_ROW_COLOUR);

    Array *list = saved_list_of(field);
    // The text ends before the save mark, and the query's before the toggles.
    i32 text_end = row.x + row.w;
    if (list) {
        i32 side = row.h - 4;
        i32 mark_x = row.x + row.w - side - 2;
        if (mark_button(layout, Rect{mark_x, row.y + 2, side, side}, saved)) {
            layout->click_consumed = true;
            save_mark_clicked(field, list, saved);
        }
        text_end = mark_x - 2;
        if (field == &query_field) text_end = draw_toggles(layout, mark_x - 4, row.y + 2, side) - 2;
    }
    Rect text_clip = clip;
    if (text_end < text_clip.x + text_clip.w) text_clip.w = text_end > text_clip.x ? text_end - text_clip.x : 0;

    i32 text_top = row.y + layout->pad_y;
    i32 baseline = text_top + ui_settings.text_y_offset;
    i32 size = ui_settings.font_size;
    i32 label_width = draw_text(canvas, row.x + layout->pad_x, baseline, size, size, LABEL_COLOUR, label).width;
    i32 text_left = row.x + layout->pad_x + label_width;
    // A text longer than its room scrolls sideways with the caret.
    i32 text_x = text_left - field_scroll(str_of(*field), text_end - text_left, focused);
    u32 colour = hovered ? TEXT_HOVERED_COLOUR : focused ? TEXT_FOCUSED_COLOUR : TEXT_UNFOCUSED_COLOUR;
    i32 text_width = draw_field_content(text_clip, text_left, text_x, text_top, str_of(*field), colour, focused);

    if (field == &path_field && completion_match_count() > 0) {
        Str hint = completion_hint(str_of(*field), completion_match(0));
        TextLayout hint_layout = text_layout(text_x + text_width, baseline, size, size, hint);
        TextStep step;
        while (text_layout_next(&hint_layout, &step)) draw_text_step(canvas, text_clip, step, HINT_COLOUR);
    }

    i32 separator = text_top + layout->pad_y + ui_settings.line_height;
    draw_separator(separator);
    layout->y = separator + 1;

    if (focused && dropdown_open && list) draw_saved_list(layout, field, list);

    // The drag goes on wherever the pointer is while the button is held.
    if (mouse_selecting == field) {
        if (focused && key_held(OS_KEY_MOUSE_LEFT) && selections.count == 1) {
            i32 anchor = array_at<TextSelection>(selections, 0)->anchor;
            select_only(anchor, offset_at(text_x, str_of(*field), layout->mouse_x));
        } else {
            mouse_selecting = nullptr;
        }
    }

    if (layout->click_consumed || !hovered) return;
    if (key_pressed(OS_KEY_MOUSE_LEFT)) {
        layout->click_consumed = true;
        left_press_in_field(field, focused, offset_at(text_x, str_of(*field), layout->mouse_x));
    } else if (key_pressed(OS_KEY_MOUSE_RIGHT)) {
        layout->click_consumed = true;
        if (!dropdown_open) dropdown_open = true;
        else if (focused) dropdown_open = false;
        focused_field = field;
        // The list is drawn above this point, so it shows from the next
        // frame on; a tap brings no further event to draw that frame.
        needs_redraw.store(1);
        select_only(0, (i32)field->size);
    }
}
