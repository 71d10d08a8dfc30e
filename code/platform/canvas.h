// The 32-bit pixel buffer a window presents (0xAARRGGBB, top row first,
// pitch = width). The window owns it; the renderer draws into it.
#pragma once

#include "foundation/base.h"

struct Canvas {
    i32 width;
    i32 height;
    u32 *pixels;
    u64 capacity; // bytes allocated for pixels
};

// Bytes of a pixel buffer for width x height: the smallest power of two
// holding 4 bytes per pixel, 1 for an empty canvas, 0 when that exceeds what
// a heap block can hold.
u64 canvas_capacity(i32 width, i32 height);
// Gives the canvas that size. Its buffer only ever grows; when it cannot
// grow the canvas becomes 0 x 0, so nothing draws past its pixels.
void canvas_resize(Canvas *canvas, i32 width, i32 height);
