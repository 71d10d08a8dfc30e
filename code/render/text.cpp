#include "render/text.h"

static const u8 LINE_FEED = 10;
static const u8 TAB = 9;

// Bytes from 128 up read as signed and widened: keys no font maps, so they
// draw as the missing glyph.
static inline u32 glyph_key(u8 byte) { return (u32)(i32)(i8)byte; }

TextLayout text_layout(i32 x, i32 baseline_y, i32 pixel_size, i32 line_advance, Str text) {
    TextLayout layout = {};
    layout.sized = get_sized_font(pixel_size);
    layout.text = text;
    layout.x = layout.pen_x = x;
    layout.pen_y = baseline_y;
    layout.line_advance = line_advance;
    layout.size = TextSize{0, line_advance};
    return layout;
}

bool text_layout_next(TextLayout *layout, TextStep *step) {
    if (layout->next >= layout->text.size) return false;
    const u8 *bytes = (const u8 *)layout->text.data;
    u64 i = layout->next++;
    *step = TextStep{i, 1, layout->pen_x, layout->pen_y, Glyph{}};
    SizedFont *sized = layout->sized;
    u8 byte = bytes[i];
    if (byte == LINE_FEED) {
        layout->pen_x = layout->x;
        layout->pen_y += layout->line_advance;
        layout->size.height += layout->line_advance;
        return true;
    }
    if (!sized) return true;
    if (byte == TAB) {
        layout->pen_x += 2 * sized->pixel_size;
    } else {
        // Copied: looking up the next glyph may move the cache.
        step->glyph = *lookup_glyph(sized, glyph_key(byte));
        if (!step->glyph.bitmap) {
            layout->pen_x += sized->pixel_size / 4 + 1;
        } else {
            if (i + 1 < layout->text.size) {
                const Glyph *next = lookup_glyph(sized, glyph_key(bytes[i + 1]));
                if (next->bitmap) {
                    int kern = stbtt_GetGlyphKernAdvance(sized->info, (int)step->glyph.glyph_index, (int)next->glyph_index);
                    layout->pen_x += (i32)((f32)kern * sized->scale);
                }
            }
            layout->pen_x += step->glyph.advance;
        }
    }
    if (layout->pen_x - layout->x > layout->size.width) layout->size.width = layout->pen_x - layout->x;
    return true;
}

void draw_text_step(Canvas *canvas, Rect clip, const TextStep &step, u32 colour) {
    const Glyph &glyph = step.glyph;
    if (!glyph.bitmap || glyph.width == 0 || glyph.height == 0) return;
    blit_coverage(canvas, clip, glyph.bitmap, glyph.width, glyph.height, Rect{0, 0, glyph.width, glyph.height},
                  step.pen_x + glyph.x_offset, step.pen_y + glyph.y_offset, colour);
}

TextSize draw_text(Canvas *canvas, i32 x, i32 baseline_y, i32 pixel_size, i32 line_advance, u32 colour, Str text) {
    TextLayout layout = text_layout(x, baseline_y, pixel_size, line_advance, text);
    Rect clip = canvas_bounds(*canvas);
    TextStep step;
    while (text_layout_next(&layout, &step)) draw_text_step(canvas, clip, step, colour);
    return layout.size;
}
