#include "render/text.h"

#include <cmath>

#include "foundation/utf8.h"

static const u32 LINE_FEED = 10;
static const u32 TAB = 9;
static const u32 DELETE = 0x7F;
static const u32 REPLACEMENT_CHARACTER = 0xFFFD;
static const u32 CONTROL_PICTURES = 0x2400;
static const u32 DELETE_PICTURE = 0x2421;
static const i32 TAB_STOP_COLUMNS = 4;

TextLayout text_layout(i32 x, i32 baseline_y, i32 pixel_size, i32 line_advance, Str text, u32 flags) {
    TextLayout layout = {};
    layout.sized = get_sized_font(pixel_size);
    layout.text = text;
    layout.flags = flags;
    layout.x = layout.pen_x = x;
    layout.pen_y = baseline_y;
    layout.line_advance = line_advance;
    layout.size = TextSize{0, line_advance};
    return layout;
}

static bool is_control(u32 code) { return code < 32 || code == DELETE; }

// The character at the offset as it is drawn: a byte that is not UTF-8 as
// U+FFFD, and with pictures asked for, a control byte as its picture.
static TextCharacter character_at(const TextLayout *layout, u64 offset) {
    TextCharacter c = {0, 0, false};
    c.length = utf8_decode((const u8 *)layout->text.data + offset, layout->text.size - offset, &c.code);
    if (c.length == 0) c = TextCharacter{REPLACEMENT_CHARACTER, 1, true};
    if ((layout->flags & TEXT_CONTROL_PICTURES) && is_control(c.code) && c.code != TAB) {
        c.code = c.code == DELETE ? DELETE_PICTURE : CONTROL_PICTURES + c.code;
        c.dim = true;
    }
    return c;
}

// Kerning within the font itself, and not before a tab, a line feed or
// another code below 32. The next character and its glyph are kept for the
// next step.
static i32 kerning_before_next(TextLayout *layout, const Glyph &glyph) {
    if (glyph.face != 0 || layout->next >= layout->text.size) return 0;
    TextCharacter next = character_at(layout, layout->next);
    if (next.code < 32) return 0;
    layout->ahead = next;
    layout->ahead_glyph = *lookup_glyph(layout->sized, next.code);
    const Glyph &after = layout->ahead_glyph;
    if (!after.bitmap || after.face != 0) return 0;
    SizedFont *sized = layout->sized;
    int kern = stbtt_GetGlyphKernAdvance(sized->info, (int)glyph.glyph_index, (int)after.glyph_index);
    return (i32)((f32)kern * sized->scale);
}

static i32 next_tab_stop(const TextLayout *layout) {
    SizedFont *sized = layout->sized;
    if (!(layout->flags & TEXT_TAB_STOPS)) return layout->pen_x + 2 * sized->pixel_size;
    i32 stop = TAB_STOP_COLUMNS * lookup_glyph(sized, ' ')->advance;
    if (stop <= 0) return layout->pen_x;
    return layout->x + ((layout->pen_x - layout->x) / stop + 1) * stop;
}

bool text_layout_next(TextLayout *layout, TextStep *step) {
    if (layout->next >= layout->text.size) return false;
    bool looked_ahead = layout->ahead.length != 0;
    TextCharacter c = looked_ahead ? layout->ahead : character_at(layout, layout->next);
    layout->ahead.length = 0;
    *step = TextStep{layout->next, c.length, layout->pen_x, layout->pen_y, Glyph{}, c.dim};
    layout->next += c.length;
    if (c.code == LINE_FEED) {
        layout->pen_x = layout->x;
        layout->pen_y += layout->line_advance;
        layout->size.height += layout->line_advance;
        return true;
    }
    SizedFont *sized = layout->sized;
    if (!sized) return true;
    if (c.code == TAB) {
        layout->pen_x = next_tab_stop(layout);
    } else {
        // A copy: looking up the next glyph may move the cache.
        step->glyph = looked_ahead ? layout->ahead_glyph : *lookup_glyph(sized, c.code);
        if (!step->glyph.bitmap) {
            layout->pen_x += sized->pixel_size / 4 + 1;
        } else {
            const u8 *pool = sized->pool.data;
            layout->pen_x += kerning_before_next(layout, step->glyph) + step->glyph.advance;
            // Looking ahead may have added a glyph and moved the pool.
            if (sized->pool.data != pool) step->glyph.bitmap = lookup_glyph(sized, c.code)->bitmap;
        }
    }
    if (layout->pen_x - layout->x > layout->size.width) layout->size.width = layout->pen_x - layout->x;
    return true;
}

u32 dim_colour(u32 colour) { return (colour & 0x00FFFFFF) | ((colour >> 25) << 24); }

void draw_text_step(Canvas *canvas, Rect clip, const TextStep &step, u32 colour) {
    const Glyph &glyph = step.glyph;
    if (!glyph.bitmap || glyph.width == 0 || glyph.height == 0) return;
    blit_coverage(canvas, clip, glyph.bitmap, glyph.width, glyph.height, Rect{0, 0, glyph.width, glyph.height},
                  step.pen_x + glyph.x_offset, step.pen_y + glyph.y_offset, step.dim ? dim_colour(colour) : colour);
}

TextSize draw_text(Canvas *canvas, i32 x, i32 baseline_y, i32 pixel_size, i32 line_advance, u32 colour, Str text,
                   u32 flags) {
    TextLayout layout = text_layout(x, baseline_y, pixel_size, line_advance, text, flags);
    Rect clip = canvas_bounds(*canvas);
    TextStep step;
    while (text_layout_next(&layout, &step)) draw_text_step(canvas, clip, step, colour);
    return layout.size;
}

TextSize measure_text(i32 pixel_size, i32 line_advance, Str text, u32 flags) {
    TextLayout layout = text_layout(0, 0, pixel_size, line_advance, text, flags);
    TextStep step;
    while (text_layout_next(&layout, &step)) {}
    return layout.size;
}

// Row heights and text offsets stay within this many pixels either way, so
// that no row position of the layout comes near the 32-bit range.
static const i32 MAX_ROW_PIXELS = 1000;

// A multiple of the size, truncated toward zero and kept within
// MAX_ROW_PIXELS either way.
static i32 multiple_of_size(f64 factor, i32 size) {
    f64 pixels = std::trunc(factor * size);
    if (!(pixels > -MAX_ROW_PIXELS)) return pixels < 0 ? -MAX_ROW_PIXELS : 0; // NaN too
    if (pixels > MAX_ROW_PIXELS) return MAX_ROW_PIXELS;
    return (i32)pixels;
}

static const i32 DESIGN_FONT_SIZE = 14, DESIGN_LINE_HEIGHT = 15, DESIGN_TEXT_Y_OFFSET = 12;

TextMetrics text_metrics_at(i32 font_size, const TextMetricRules &rules) {
    TextMetrics metrics = {font_size, 0, 0};
    metrics.line_height = rules.line_height_set ? multiple_of_size(rules.line_height, font_size)
                                                : (font_size * DESIGN_LINE_HEIGHT + DESIGN_FONT_SIZE / 2) / DESIGN_FONT_SIZE;
    if (metrics.line_height <= 0) metrics.line_height = font_size;
    if (rules.text_y_offset_set) {
        metrics.text_y_offset = multiple_of_size(rules.text_y_offset, font_size);
    } else if (font_size == DESIGN_FONT_SIZE && metrics.line_height == DESIGN_LINE_HEIGHT) {
        metrics.text_y_offset = DESIGN_TEXT_Y_OFFSET;
    } else {
        // The text's height is the size, ascent and descent together: the
        // room the row has beyond it is split above and below.
        i32 spare = metrics.line_height - font_size;
        metrics.text_y_offset = (spare > 0 ? (spare + 1) / 2 : 0) + font_ascent(font_size);
    }
    return metrics;
}
