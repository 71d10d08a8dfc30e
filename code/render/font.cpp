#define STB_TRUETYPE_IMPLEMENTATION
#include "render/font.h"

#include <cmath>
#include <cstdint>

#include "platform/os.h"

Font font;

static const u64 POOL_INITIAL_CAPACITY = 0x20000;
static const u64 POOL_LINEAR_GROWTH = 0x4000000;
static const u64 HEAP_SIZE_LIMIT = 0xFFFFFFFFull;
static const u64 FIRST_GLYPHS = 128;
// Finding the first font reads this much of a collection's header.
static const u64 SMALLEST_FONT_HEADER = 16;
// Fonts kept for characters the font lacks, at most; and the faces of a
// collection looked through for one character.
static const u64 MAX_FALLBACKS = 16;
static const i32 MAX_FACES_SEARCHED = 16;

static u32 read_u32(const u8 *p) { return (u32)p[0] << 24 | (u32)p[1] << 16 | (u32)p[2] << 8 | p[3]; }

// The font reader trusts the table directory, so a file that is not a font
// (or is cut short) must be turned away before it reads past the end.
static bool tables_inside_file(Str file, int offset) {
    const u64 directory_header = 12, record_size = 16;
    if (offset < 0 || (u64)offset + directory_header > file.size) return false;
    const u8 *directory = (const u8 *)file.data + offset;
    u64 table_count = (u64)directory[4] << 8 | directory[5];
    if ((u64)offset + directory_header + table_count * record_size > file.size) return false;
    for (u64 i = 0; i < table_count; i++) {
        const u8 *record = directory + directory_header + i * record_size;
        u64 table_offset = read_u32(record + 8), table_length = read_u32(record + 12);
        if (table_offset + table_length > file.size) return false;
    }
    return true;
}

// Face `index` of a font file or collection, checked before it is read.
static bool open_face(Str file, int index, stbtt_fontinfo *info) {
    const u8 *bytes = (const u8 *)file.data;
    if (file.size < SMALLEST_FONT_HEADER || index < 0) return false;
    int count = stbtt_GetNumberOfFonts(bytes);
    // A collection's header lists an offset per face after its first 12 bytes.
    if (index >= count || (count > 1 && 12 + 4 * (u64)count > file.size)) return false;
    int offset = stbtt_GetFontOffsetForIndex(bytes, index);
    return tables_inside_file(file, offset) && stbtt_InitFont(info, bytes, offset);
}

Font load_font(Str path) {
    Font loaded = {};
    Str file = os_read_file(path);
    if (!file.data) return loaded;
    if (!open_face(file, 0, &loaded.info)) {
        os_free_file(&file);
        return Font{};
    }
    loaded.file = file;
    loaded.sizes = array_create(sizeof(SizedFont), 8);
    return loaded;
}

void font_release(Font *released) {
    for (u64 i = 0; i < released->sizes.count; i++) {
        SizedFont *sized = array_at<SizedFont>(released->sizes, i);
        if (sized->pool.data) os_free(sized->pool.data);
        if (sized->glyphs.data) os_free(sized->glyphs.data);
    }
    if (released->sizes.data) os_free(released->sizes.data);
    for (u64 i = 0; i < released->fallbacks.count; i++) os_free_file(&array_at<FontFace>(released->fallbacks, i)->file);
    if (released->fallbacks.data) os_free(released->fallbacks.data);
    os_close_font_list(released->system_fonts);
    if (released->file.data) os_free_file(&released->file);
    *released = Font{};
}

SizedFont *get_sized_font(i32 pixel_size) {
    if (!font_loaded(font)) return nullptr;
    u64 position = 0;
    for (; position < font.sizes.count; position++) {
        SizedFont *sized = array_at<SizedFont>(font.sizes, position);
        if (sized->pixel_size == pixel_size) return sized;
        if (sized->pixel_size > pixel_size) break;
    }
    SizedFont *sized = (SizedFont *)array_insert(&font.sizes, sizeof(SizedFont), position, nullptr);
    if (!sized) return nullptr;
    *sized = SizedFont{};
    sized->info = &font.info;
    sized->scale = stbtt_ScaleForPixelHeight(&font.info, (f32)pixel_size);
    sized->pixel_size = pixel_size;
    sized->pool.data = (u8 *)os_alloc((u32)POOL_INITIAL_CAPACITY + 1);
    sized->pool.capacity = sized->pool.data ? POOL_INITIAL_CAPACITY : 0;
    sized->glyphs = array_create(sizeof(Glyph), FIRST_GLYPHS);
    for (u32 code = 0; code < FIRST_GLYPHS; code++) add_glyph(sized, code);
    return sized;
}

i32 font_ascent(i32 pixel_size) {
    if (!font_loaded(font)) return 0;
    int ascent = 0, descent = 0, line_gap = 0;
    stbtt_GetFontVMetrics(&font.info, &ascent, &descent, &line_gap);
    return (i32)std::lround((f64)ascent * stbtt_ScaleForPixelHeight(&font.info, (f32)pixel_size));
}

// Codes from 128 up are found by halving: a text in another script soon
// holds hundreds of them.
Glyph *lookup_glyph(SizedFont *sized, u32 code) {
    if (code < FIRST_GLYPHS) return array_at<Glyph>(sized->glyphs, code);
    u64 low = FIRST_GLYPHS, high = sized->glyphs.count;
    while (low < high) {
        u64 middle = low + (high - low) / 2;
        Glyph *glyph = array_at<Glyph>(sized->glyphs, middle);
        if (glyph->code == code) return glyph;
        if (glyph->code < code) low = middle + 1;
        else high = middle;
    }
    return add_glyph(sized, code);
}

// Makes room for size more bytes at the end of the pool, moving every
// bitmap reference along when the pool moves. Returns the room, or null
// when the pool cannot grow.
static u8 *pool_reserve(SizedFont *sized, u64 size) {
    GlyphPool *pool = &sized->pool;
    if (!pool->data || size > HEAP_SIZE_LIMIT - pool->used) return nullptr;
    if (pool->used + size > pool->capacity) {
        u64 capacity = pool->capacity;
        while (capacity < pool->used + size) capacity += capacity > POOL_LINEAR_GROWTH - 1 ? POOL_LINEAR_GROWTH : capacity;
        if (capacity + 1 > HEAP_SIZE_LIMIT) return nullptr;
        u8 *moved = (u8 *)os_realloc(pool->data, (u32)(capacity + 1));
        if (!moved) return nullptr;
        if (moved != pool->data) {
            uintptr_t old_base = (uintptr_t)pool->data;
            for (u64 i = 0; i < sized->glyphs.count; i++) {
                Glyph *glyph = array_at<Glyph>(sized->glyphs, i);
                if (glyph->bitmap) glyph->bitmap = moved + ((uintptr_t)glyph->bitmap - old_base);
            }
        }
        pool->data = moved;
        pool->capacity = capacity;
    }
    u8 *room = pool->data + pool->used;
    pool->used += size;
    return room;
}

// v := (1 - (1 - v/255)^2) * 255, once for every value.
struct CoverageCurve {
    u8 values[256];
};

static CoverageCurve make_coverage_curve() {
    CoverageCurve curve;
    for (int v = 0; v < 256; v++) {
        f32 u = 1.0f - (f32)v / 255.0f;
        curve.values[v] = (u8)(i32)((1.0f - u * u) * 255.0f);
    }
    return curve;
}

static const CoverageCurve coverage_curve = make_coverage_curve();

u8 shape_coverage(u8 coverage) { return coverage_curve.values[coverage]; }

static const stbtt_fontinfo *face_info(u32 face) {
    return face == 0 ? &font.info : &array_at<FontFace>(font.fallbacks, face - 1)->info;
}

// A face of the file that maps the code: the one named, or with face -1 the
// first that does.
static bool open_face_with(Str file, i32 face, u32 code, stbtt_fontinfo *info) {
    i32 first = face < 0 ? 0 : face, last = face < 0 ? MAX_FACES_SEARCHED - 1 : face;
    for (i32 i = first; i <= last; i++) {
        if (open_face(file, i, info) && stbtt_FindGlyphIndex(info, (int)code)) return true;
    }
    return false;
}

// The fallback face that maps the code (1 + its index in the fallbacks), or
// 0. The faces loaded already are asked first; then the system's fonts, whose
// list is taken once, in its order, until one loads and really maps it (the
// system's character sets and the font's own table can disagree).
static u32 fallback_face(u32 code) {
    for (u64 i = 0; i < font.fallbacks.count; i++) {
        if (stbtt_FindGlyphIndex(&array_at<FontFace>(font.fallbacks, i)->info, (int)code)) return (u32)i + 1;
    }
    if (!font.system_fonts_listed) {
        font.system_fonts_listed = true;
        font.system_fonts = os_open_font_list();
    }
    if (!font.system_fonts || font.fallbacks.count >= MAX_FALLBACKS) return 0;
    u32 position = 0;
    i32 face = -1;
    for (Str file; (file = os_read_font_with_char(font.system_fonts, code, &position, &face)).data;) {
        FontFace loaded = {file, {}};
        if (open_face_with(file, face, code, &loaded.info) &&
            array_push(&font.fallbacks, sizeof(FontFace), &loaded)) {
            return (u32)font.fallbacks.count;
        }
        os_free_file(&file);
    }
    return 0;
}

Glyph *add_glyph(SizedFont *sized, u32 code) {
    Glyph glyph = {};
    glyph.code = code;
    if (code >= 32) {
        const stbtt_fontinfo *info = sized->info;
        f32 scale = sized->scale;
        int index = stbtt_FindGlyphIndex(info, (int)code);
        u32 face = index == 0 && code >= FIRST_GLYPHS ? fallback_face(code) : 0;
        if (face) {
            info = face_info(face);
            scale = stbtt_ScaleForPixelHeight(info, (f32)sized->pixel_size);
            index = stbtt_FindGlyphIndex(info, (int)code);
        }
        glyph.face = face;
        int advance_width = 0, left_side_bearing = 0;
        stbtt_GetGlyphHMetrics(info, index, &advance_width, &left_side_bearing);
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        stbtt_GetGlyphBitmapBox(info, index, scale, scale, &x0, &y0, &x1, &y1);
        glyph.glyph_index = (u32)index;
        glyph.advance = (i32)((f32)advance_width * scale);
        glyph.x_offset = x0;
        glyph.y_offset = y0;
        glyph.width = x1 - x0;
        glyph.height = y1 - y0;
        if (glyph.width < 0 || glyph.height < 0) glyph.width = glyph.height = 0; // from a negative size
        u64 size = (u64)glyph.width * (u64)glyph.height;
        glyph.bitmap = pool_reserve(sized, size);
        if (glyph.bitmap) {
            stbtt_MakeGlyphBitmap(info, glyph.bitmap, glyph.width, glyph.height, glyph.width, scale, scale, index);
            for (u64 i = 0; i < size; i++) glyph.bitmap[i] = coverage_curve.values[glyph.bitmap[i]];
        } else {
            // No room for the shape: keep the metrics, draw nothing.
            glyph.width = 0;
            glyph.height = 0;
            glyph.bitmap = sized->pool.data + sized->pool.used;
        }
    }
    u64 position = 0;
    while (position < sized->glyphs.count && array_at<Glyph>(sized->glyphs, position)->code <= code) position++;
    return (Glyph *)array_insert(&sized->glyphs, sizeof(Glyph), position, &glyph);
}
