#include "render/canvas.h"

// The part of a w x h area at (x, y) that lies inside the clip, and how far
// into the area it starts.
struct ClippedArea {
    i32 x, y, w, h;
    i32 skip_x, skip_y;
};

// The clip never reaches past the canvas, whatever the caller passes.
static bool clip_area(const Canvas &canvas, Rect clip, i32 x, i32 y, i32 w, i32 h, ClippedArea *out) {
    i64 clip_w = clip.w < canvas.width ? clip.w : canvas.width;
    i64 clip_h = clip.h < canvas.height ? clip.h : canvas.height;
    i64 left = x, top = y, width = w, height = h;
    i64 skip_x = 0, skip_y = 0;
    if (left < 0) {
        width += left;
        skip_x = -left;
        left = 0;
    }
    if (left + width > clip_w) width = clip_w - left;
    if (top < 0) {
        height += top;
        skip_y = -top;
        top = 0;
    }
    if (top + height > clip_h) height = clip_h - top;
    if (width <= 0 || height <= 0) return false;
    *out = ClippedArea{(i32)left, (i32)top, (i32)width, (i32)height, (i32)skip_x, (i32)skip_y};
    return true;
}

// a / 255 and 1 - a / 255 for every 8-bit opacity, so that blending
// divides nothing per pixel.
struct OpacityTable {
    f32 opacity[256];
    f32 keep[256];
};

static OpacityTable make_opacity_table() {
    OpacityTable table;
    for (int a = 0; a < 256; a++) {
        table.opacity[a] = (f32)a / 255.0f;
        table.keep[a] = 1.0f - table.opacity[a];
    }
    return table;
}

static const OpacityTable opacity_table = make_opacity_table();

static inline u32 channel(u32 colour, int shift) { return (colour >> shift) & 0xFF; }

// Blends a source colour's red, green and blue with opacity a (1 to 254)
// onto a destination pixel whose alpha is not 0.
static inline u32 blend_pixel(u32 src, u32 a, u32 dst) {
    f32 sa = opacity_table.opacity[a];
    u32 dst_alpha = dst >> 24;
    if (dst_alpha == 255) { // the usual case: the canvas is cleared opaque
        f32 keep = opacity_table.keep[a];
        u32 blue = (u32)(i32)((f32)channel(src, 0) * sa + (f32)channel(dst, 0) * keep);
        u32 green = (u32)(i32)((f32)channel(src, 8) * sa + (f32)channel(dst, 8) * keep);
        u32 red = (u32)(i32)((f32)channel(src, 16) * sa + (f32)channel(dst, 16) * keep);
        return 0xFF000000u | red << 16 | green << 8 | blue;
    }
    // A translucent destination: the source is composed over it, both
    // opacities combine into the new alpha.
    f32 oa = (f32)((f64)((f32)dst_alpha / 255.0f) * (1.0 - (f64)sa) + (f64)sa);
    f32 t = sa / oa;
    f32 keep = 1.0f - t;
    f32 alpha = oa * 255.0f;
    u32 result = (alpha > 255.0f ? 255u : (u32)(i32)alpha) << 24;
    for (int shift = 0; shift <= 16; shift += 8) {
        f32 value = (f32)channel(src, shift) * t + (f32)channel(dst, shift) * keep;
        result |= (value > 255.0f ? 255u : (u32)(i32)value) << shift;
    }
    return result;
}

void fill_rect(Canvas *canvas, Rect clip, Rect rect, u32 colour) {
    ClippedArea area;
    if (!clip_area(*canvas, clip, rect.x, rect.y, rect.w, rect.h, &area)) return;
    for (i32 row = 0; row < area.h; row++) {
        u32 *pixel = canvas->pixels + (i64)(area.y + row) * canvas->width + area.x;
        i32 column = 0;
        for (; column + 4 <= area.w; column += 4) {
            pixel[column] = colour;
            pixel[column + 1] = colour;
            pixel[column + 2] = colour;
            pixel[column + 3] = colour;
        }
        for (; column < area.w; column++) pixel[column] = colour;
    }
}

void blend_rect(Canvas *canvas, Rect clip, Rect rect, u32 colour) {
    u32 alpha = colour >> 24;
    if (alpha == 0) return;
    if (alpha == 255) {
        fill_rect(canvas, clip, rect, colour);
        return;
    }
    ClippedArea area;
    if (!clip_area(*canvas, clip, rect.x, rect.y, rect.w, rect.h, &area)) return;
    for (i32 row = 0; row < area.h; row++) {
        u32 *pixel = canvas->pixels + (i64)(area.y + row) * canvas->width + area.x;
        for (i32 column = 0; column < area.w; column++) {
            u32 dst = pixel[column];
            pixel[column] = (dst >> 24) == 0 ? colour : blend_pixel(colour, alpha, dst);
        }
    }
}

void blit_coverage(Canvas *canvas, Rect clip, const u8 *bitmap, i32 bitmap_w, i32 bitmap_h, Rect source,
                   i32 x, i32 y, u32 colour) {
    u32 alpha = colour >> 24;
    if (alpha == 0) return;
    i32 w = bitmap_w < source.w ? bitmap_w : source.w;
    i32 h = bitmap_h < source.h ? bitmap_h : source.h;
    ClippedArea area;
    if (!clip_area(*canvas, clip, x, y, w, h, &area)) return;
    f32 colour_opacity = (f32)alpha / 255.0f;
    u32 rgb = colour & 0x00FFFFFFu;
    for (i32 row = 0; row < area.h; row++) {
        const u8 *coverage = bitmap + (i64)(area.skip_y + row) * bitmap_w + area.skip_x;
        u32 *pixel = canvas->pixels + (i64)(area.y + row) * canvas->width + area.x;
        for (i32 column = 0; column < area.w; column++) {
            u32 cov = coverage[column];
            u32 dst = pixel[column];
            u32 dst_alpha = dst >> 24;
            if (cov == 0) { // no ink: only an empty pixel takes the colour (with alpha 0)
                if (dst_alpha == 0) pixel[column] = rgb;
                continue;
            }
            // With an opaque colour the ink's opacity is the coverage itself.
            u32 a = alpha == 255 ? cov : (u32)(i32)((f32)cov * colour_opacity);
            if (a == 255) {
                pixel[column] = rgb | 0xFF000000u;
            } else if (dst_alpha == 0) {
                pixel[column] = rgb | a << 24;
            } else if (a != 0) {
                pixel[column] = blend_pixel(rgb, a, dst);
            }
        }
    }
}
