// The three primitives everything on screen is drawn with into a canvas.
// Only the clip's w and h are used: drawing is limited to columns 0..w-1 and
// rows 0..h-1.
#pragma once

#include "platform/canvas.h"

struct Rect {
    i32 x, y, w, h;
};

inline Rect canvas_bounds(const Canvas &canvas) { return Rect{0, 0, canvas.width, canvas.height}; }

// Stores the colour unchanged, alpha included.
void fill_rect(Canvas *canvas, Rect clip, Rect rect, u32 colour);
// Alpha 255 is fill_rect, alpha 0 draws nothing, others blend per pixel.
void blend_rect(Canvas *canvas, Rect clip, Rect rect, u32 colour);
// Draws the top-left min(bitmap, source) part of an 8-bit coverage bitmap
// (row stride = bitmap_w) with its top-left pixel at (x, y), tinted.
void blit_coverage(Canvas *canvas, Rect clip, const u8 *bitmap, i32 bitmap_w, i32 bitmap_h, Rect source,
                   i32 x, i32 y, u32 colour);
