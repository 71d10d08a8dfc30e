// Drawing a run of text, one byte per character, with tabs, line feeds and
// kerning; returns the size it took.
#pragma once

#include "render/canvas.h"

struct TextSize {
    i32 width;  // widest line's pen travel
    i32 height; // line advance times the number of lines
};

// (x, baseline_y) is the start of the first line's baseline.
TextSize draw_text(Canvas *canvas, i32 x, i32 baseline_y, i32 pixel_size, i32 line_advance, u32 colour, Str text);
