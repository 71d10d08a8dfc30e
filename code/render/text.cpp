#include "render/text.h"

#include "render/font.h"

static const u8 LINE_FEED = 10;
static const u8 TAB = 9;

// Bytes from 128 up read as signed and widened: keys no font maps, so they
// draw as the missing glyph.
static inline u32 glyph_key(u8 byte) { return (u32)(i32)(i8)byte; }

TextSize draw_text(Canvas *canvas, i32 x, i32 baseline_y, i32 pixel_size, i32 line_advance, u32 colour, Str text) {
    SizedFont *sized = get_sized_font(pixel_size);
    TextSize size = {0, line_advance};
    if (!sized || text.size == 0) return size;
    Rect clip = canvas_bounds(*canvas);
    const u8 *bytes = (const u8 *)text.data;
    i32 pen_x = x, pen_y = baseline_y;
    for (u64 i = 0; i < text.size; i++) {
        u8 byte = bytes[i];
        if (byte == LINE_FEED) {
            if (pen_x - x > size.width) size.width = pen_x - x;
            pen_x = x;
            pen_y += line_advance;
            size.height += line_advance;
            continue;
        }
        if (byte == TAB) {
            pen_x += 2 * sized->pixel_size;
            continue;
        }
        // Copied: looking up the next glyph may move the cache.
        Glyph glyph = *lookup_glyph(sized, glyph_key(byte));
        if (!glyph.bitmap) {
            pen_x += pixel_size / 4 + 1;
            continue;
        }
        if (glyph.width != 0 && glyph.height != 0) {
            blit_coverage(canvas, clip, glyph.bitmap, glyph.width, glyph.height, Rect{0, 0, glyph.width, glyph.height},
                          pen_x + glyph.x_offset, pen_y + glyph.y_offset, colour);
        }
        if (i + 1 < text.size) {
            const Glyph *next = lookup_glyph(sized, glyph_key(bytes[i + 1]));
            if (next->bitmap) {
                int kern = stbtt_GetGlyphKernAdvance(sized->info, (int)glyph.glyph_index, (int)next->glyph_index);
                pen_x += (i32)((f32)kern * sized->scale);
            }
        }
        pen_x += glyph.advance;
    }
    if (pen_x - x > size.width) size.width = pen_x - x;
    return size;
}
