// Laying out a run of text, one byte per character, with tabs, line feeds
// and kerning; drawing it and returning the size it took. Every piece of
// text on screen is laid out by text_layout_next, so labels, rows and the
// fields' carets agree on where each character stands.
#pragma once

#include "render/canvas.h"
#include "render/font.h"

struct TextSize {
    i32 width;  // widest line's pen travel
    i32 height; // line advance times the number of lines
};

// One character of a laid-out text.
struct TextStep {
    u64 offset;       // its first byte in the text
    u64 length;       // the bytes it takes
    i32 pen_x, pen_y; // the pen before it, on the line's baseline
    Glyph glyph;      // a copy; bitmap null: nothing to draw
};

// A text being laid out; pen_x and pen_y always hold the pen after the
// last character taken, size the size of what has been taken.
struct TextLayout {
    SizedFont *sized; // null while no font is loaded: nothing draws
    Str text;
    u64 next;         // offset of the next character
    i32 x;            // where every line starts
    i32 pen_x, pen_y;
    i32 line_advance;
    TextSize size;
};

// (x, baseline_y) is the start of the first line's baseline.
TextLayout text_layout(i32 x, i32 baseline_y, i32 pixel_size, i32 line_advance, Str text);
// Takes the next character into step; false at the end of the text.
bool text_layout_next(TextLayout *layout, TextStep *step);
// Draws one laid-out character.
void draw_text_step(Canvas *canvas, Rect clip, const TextStep &step, u32 colour);

TextSize draw_text(Canvas *canvas, i32 x, i32 baseline_y, i32 pixel_size, i32 line_advance, u32 colour, Str text);
