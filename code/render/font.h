// The one loaded font and its glyph caches, one per pixel size, with the
// fallback fonts that characters it lacks are drawn from.
#pragma once

#include <stb_truetype.h>

#include "foundation/base.h"

struct Glyph {
    u32 code;
    i32 y_offset; // bitmap top relative to the baseline (negative above)
    i32 x_offset; // bitmap left relative to the pen
    u32 glyph_index; // within its face
    u32 face;        // 0: the font itself; n: the font's fallback n - 1
    i32 advance;
    i32 width;  // also the bitmap's row stride
    i32 height;
    u8 *bitmap; // into the pool; null only for codes below 32
};

// Glyph bitmaps of one pixel size, back to back; grows like a StrBuf.
struct GlyphPool {
    u64 used;
    u8 *data;
    u64 capacity;
};

struct SizedFont {
    stbtt_fontinfo *info;
    f32 scale;
    i32 pixel_size;
    GlyphPool pool;
    Array glyphs; // of Glyph: codes 0..127 at their index, then ascending codes
};

// A face of a font file, the file kept with it.
struct FontFace {
    Str file;
    stbtt_fontinfo info;
};

struct OsFontList;

struct Font {
    Str file;            // the whole font file, kept for the process's life
    stbtt_fontinfo info;
    Array sizes;         // of SizedFont, ascending pixel size
    Array fallbacks;     // of FontFace, loaded as characters need them
    OsFontList *system_fonts; // listed at the first character the font lacks
    bool system_fonts_listed;
};

extern Font font; // the process's current font; all zero when none is loaded

inline bool font_loaded(const Font &f) { return f.file.data != nullptr; }
// An unloaded (all zero) Font when the file cannot be read or parsed.
Font load_font(Str path);
// Frees all that the font holds and leaves it unloaded.
void font_release(Font *released);
// Valid until the next call that creates a size; null while no font is
// loaded (text then draws nothing).
SizedFont *get_sized_font(i32 pixel_size);
// The font's ascent at the pixel size, rounded; 0 while no font is loaded.
i32 font_ascent(i32 pixel_size);
// Valid until the next insertion into the same size's glyphs.
Glyph *lookup_glyph(SizedFont *sized, u32 code);
// A code from 128 up that the font lacks comes from the first fallback font
// that maps it; a code that no font maps is the font's missing-glyph shape.
Glyph *add_glyph(SizedFont *sized, u32 code);
// The curve applied to rasterised coverage: darkens light edge pixels.
u8 shape_coverage(u8 coverage);
