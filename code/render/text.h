// Laying out a run of UTF-8 text, with tabs, line feeds and kerning;
// drawing it and returning the size it took. Every piece of text on screen
// is laid out by text_layout_next, so labels, rows and the fields' carets
// agree on where each character stands.
#pragma once

#include "render/canvas.h"
#include "render/font.h"

struct TextSize {
    i32 width;  // widest line's pen travel
    i32 height; // line advance times the number of lines
};

// How a text is laid out beyond the common rules.
enum : u32 {
    // Control bytes (but tab) as their pictures, U+2400 + code and U+2421
    // for 0x7F, dim; line feeds too, so the text stays on one line.
    TEXT_CONTROL_PICTURES = 1,
    // Tabs move the pen to the next multiple of 4 columns (the space's
    // advance) from the start of the text, instead of by twice the size.
    TEXT_TAB_STOPS = 2,
};

// One character of a laid-out text.
struct TextStep {
    u64 offset;       // its first byte in the text
    u64 length;       // the bytes it takes: one for a byte that is not UTF-8
    i32 pen_x, pen_y; // the pen before it, on the line's baseline
    Glyph glyph;      // a copy; bitmap null: nothing to draw
    bool dim;         // a stand-in: U+FFFD for a byte that is not UTF-8, a control picture
};

// A character as it is drawn: its code and the bytes it takes.
struct TextCharacter {
    u32 code;
    u32 length; // 0: not decoded yet
    bool dim;
};

// A text being laid out; pen_x and pen_y always hold the pen after the
// last character taken, size the size of what has been taken.
struct TextLayout {
    SizedFont *sized; // null while no font is loaded: nothing draws
    Str text;
    u32 flags;
    u64 next;         // offset of the next character
    i32 x;            // where every line starts
    i32 pen_x, pen_y;
    i32 line_advance;
    TextSize size;
    // The next character and its glyph, when the kerning has looked at them.
    TextCharacter ahead;
    Glyph ahead_glyph;
};

// (x, baseline_y) is the start of the first line's baseline.
TextLayout text_layout(i32 x, i32 baseline_y, i32 pixel_size, i32 line_advance, Str text, u32 flags = 0);
// Takes the next character into step; false at the end of the text.
bool text_layout_next(TextLayout *layout, TextStep *step);
// Draws one laid-out character: in the dim colour when it is a stand-in.
void draw_text_step(Canvas *canvas, Rect clip, const TextStep &step, u32 colour);
// The colour stand-ins are drawn in: half as opaque.
u32 dim_colour(u32 colour);

TextSize draw_text(Canvas *canvas, i32 x, i32 baseline_y, i32 pixel_size, i32 line_advance, u32 colour, Str text,
                   u32 flags = 0);
// The size draw_text would return, drawing nothing.
TextSize measure_text(i32 pixel_size, i32 line_advance, Str text, u32 flags = 0);

// What the rows' sizes are at one text size.
struct TextMetrics {
    i32 font_size;     // pixel size of all text
    i32 line_height;   // pixels per list row
    i32 text_y_offset; // row top to text baseline
};

// How the metrics follow the size: given multiples of it, or by default a
// row a fifteenth taller than the text with the baseline at the font's
// ascent (at the design's 14 pixels: rows of 15 and a baseline at 12).
struct TextMetricRules {
    bool line_height_set;
    f64 line_height; // a multiple of the size
    bool text_y_offset_set;
    f64 text_y_offset; // a multiple of the size
};

TextMetrics text_metrics_at(i32 font_size, const TextMetricRules &rules);
