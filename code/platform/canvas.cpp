// The sizing of a window's pixel buffer, the same on every system.
#include "platform/canvas.h"

#include "foundation/heap.h"

u64 canvas_capacity(i32 width, i32 height) {
    if (width <= 0 || height <= 0) return 1;
    u64 bytes = 4 * (u64)width * (u64)height;
    if (bytes > ((u64)1 << 31)) return 0;
    u64 capacity = 1;
    while (capacity < bytes) capacity <<= 1;
    return capacity;
}

void canvas_resize(Canvas *canvas, i32 width, i32 height) {
    u64 needed = canvas_capacity(width, height);
    if (needed == 0 || needed > canvas->capacity) {
        void *pixels = nullptr;
        if (needed) pixels = canvas->pixels ? os_realloc(canvas->pixels, (u32)needed) : os_alloc((u32)needed);
        if (!pixels) {
            canvas->width = canvas->height = 0;
            return;
        }
        canvas->pixels = (u32 *)pixels;
        canvas->capacity = needed;
    }
    canvas->width = width;
    canvas->height = height;
}
