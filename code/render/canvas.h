// The 32-bit pixel canvas (0xAARRGGBB, top row first, pitch = width) and the
// three primitives everything on screen is drawn with. Only the clip's w and
// h are used: drawing is limited to columns 0..w-1 and rows 0..h-1.
#pragma once

#include "foundation/base.h"

struct Canvas {
    i32 width;
    i32 height;
    u32 *pixels;
    u64 capacity; // bytes allocated for pixels
};

struct Rect {
    i32 x, y, w, h;
};

inline Rect canvas_bounds(const Canvas &canvas) { return Rect{0, 0, canvas.width, canvas.height}; }

// Bytes of a pixel buffer for width x height: the smallest power of two
// holding 4 bytes per pixel, 1 for an empty canvas, 0 when that exceeds what
// a heap block can hold.
u64 canvas_capacity(i32 width, i32 height);
// Gives the canvas that size. Its buffer only ever grows; when it cannot
// grow the canvas becomes 0 x 0, so nothing draws past its pixels.
void canvas_resize(Canvas *canvas, i32 width, i32 height);

// Stores the colour unchanged, alpha included.
void fill_rect(Canvas *canvas, Rect clip, Rect rect, u32 colour);
// Alpha 255 is fill_rect, alpha 0 draws nothing, others blend per pixel.
void blend_rect(Canvas *canvas, Rect clip, Rect rect, u32 colour);
// Draws the top-left min(bitmap, source) part of an 8-bit coverage bitmap
// (row stride = bitmap_w) with its top-left pixel at (x, y), tinted.
void blit_coverage(Canvas *canvas, Rect clip, const u8 *bitmap, i32 bitmap_w, i32 bitmap_h, Rect source,
                   i32 x, i32 y, u32 colour);
