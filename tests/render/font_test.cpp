#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "../support/temp_tree.h"
#include "render_fixtures.h"

static std::string read_whole(const char *path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

static std::vector<u8> bitmap_of(const Glyph &glyph) {
    return std::vector<u8>(glyph.bitmap, glyph.bitmap + (size_t)glyph.width * glyph.height);
}

// What stb_truetype draws for the glyph, with the coverage curve applied.
static std::vector<u8> rasterised(const SizedFont &sized, const Glyph &glyph) {
    std::vector<u8> expected((size_t)glyph.width * glyph.height);
    stbtt_MakeGlyphBitmap(sized.info, expected.data(), glyph.width, glyph.height, glyph.width, sized.scale, sized.scale,
                          (int)glyph.glyph_index);
    for (u8 &value : expected) value = shape_coverage(value);
    return expected;
}

TEST(LoadFont, FilesThatAreNotFontsLeaveNoFont) {
    std::string real = read_whole(SOURCE_CODE_PRO);
    ASSERT_GT(real.size(), 1000u);
    std::string bad_table = real;
    bad_table[12 + 8] = '\x7F'; // the first table's offset far past the end
    struct { const char *name; std::string bytes; } cases[] = {
        {"empty", ""},
        {"text", "settings are not a font\n"},
        {"directory only", real.substr(0, 12)},
        {"cut short", real.substr(0, 2000)},
        {"table past the end", bad_table},
    };
    TempTree folder;
    for (auto &c : cases) {
        Font loaded = load_font(str_view(folder.file("font.otf", c.bytes)));
        EXPECT_FALSE(font_loaded(loaded)) << c.name;
        EXPECT_EQ(loaded.sizes.data, nullptr) << c.name;
    }
    Font missing = load_font(str_view(folder.at("no such font.otf")));
    EXPECT_FALSE(font_loaded(missing));
}

TEST(CoverageCurve, DarkensLightEdges) {
    struct { u8 in, out; } cases[] = {{0, 0}, {1, 1}, {16, 30}, {64, 111}, {128, 191}, {192, 239}, {254, 254}, {255, 255}};
    for (auto c : cases) EXPECT_EQ(shape_coverage(c.in), c.out) << (int)c.in;
}

TEST_F(FontTest, NewSizeHoldsTheFirst128Codes) {
    SizedFont *sized = get_sized_font(14);
    ASSERT_NE(sized, nullptr);
    EXPECT_EQ(sized->pixel_size, 14);
    EXPECT_EQ(sized->scale, stbtt_ScaleForPixelHeight(&font.info, 14));
    ASSERT_EQ(sized->glyphs.count, 128u);
    EXPECT_EQ(sized->pool.capacity, 0x20000u);
    for (u32 code = 0; code < 128; code++) {
        Glyph *glyph = lookup_glyph(sized, code);
        EXPECT_EQ(glyph, array_at<Glyph>(sized->glyphs, code));
        EXPECT_EQ(glyph->code, code);
        if (code < 32) {
            EXPECT_EQ(glyph->bitmap, nullptr) << code;
            EXPECT_EQ(glyph->advance, 0) << code;
            EXPECT_EQ(glyph->width, 0) << code;
        } else {
            // Bitmaps lie in the pool back to back, in code order.
            u8 *expected_place = code == 32 ? sized->pool.data : (glyph - 1)->bitmap + (glyph - 1)->width * (glyph - 1)->height;
            EXPECT_EQ(glyph->bitmap, expected_place) << code;
            EXPECT_EQ(bitmap_of(*glyph), rasterised(*sized, *glyph)) << code;
        }
    }
    Glyph *last = lookup_glyph(sized, 127);
    EXPECT_EQ(last->bitmap + last->width * last->height, sized->pool.data + sized->pool.used);

    Glyph *space = lookup_glyph(sized, ' ');
    EXPECT_NE(space->bitmap, nullptr);
    EXPECT_EQ(space->width * space->height, 0);
    EXPECT_EQ(space->advance, 6); // 600 font units at 14 / 1257 pixels per unit, truncated

    Glyph *capital_a = lookup_glyph(sized, 'A');
    EXPECT_EQ(capital_a->advance, 6);
    EXPECT_GT(capital_a->width, 0);
    EXPECT_LT(capital_a->y_offset, 0); // drawn above the baseline
    EXPECT_NE(capital_a->glyph_index, 0u);
}

TEST_F(FontTest, SizesStaySortedAndAreMadeOnce) {
    get_sized_font(20);
    get_sized_font(14);
    get_sized_font(16);
    ASSERT_EQ(font.sizes.count, 3u);
    EXPECT_EQ(array_at<SizedFont>(font.sizes, 0)->pixel_size, 14);
    EXPECT_EQ(array_at<SizedFont>(font.sizes, 1)->pixel_size, 16);
    EXPECT_EQ(array_at<SizedFont>(font.sizes, 2)->pixel_size, 20);

    SizedFont *fourteen = get_sized_font(14);
    EXPECT_EQ(font.sizes.count, 3u);
    EXPECT_EQ(fourteen, array_at<SizedFont>(font.sizes, 0));
    EXPECT_EQ(fourteen->glyphs.count, 128u);
}

TEST_F(FontTest, LaterCodesAreAddedOnceInCodeOrder) {
    SizedFont *sized = get_sized_font(14);
    const u32 unmapped = 0x10FFFD; // a private-use code no font of ours maps
    const u32 high_byte_key = 0xFFFFFFC3;
    u32 requests[] = {300, high_byte_key, 200, unmapped, 300, 200, high_byte_key};
    for (u32 code : requests) EXPECT_EQ(lookup_glyph(sized, code)->code, code);
    ASSERT_EQ(sized->glyphs.count, 128u + 4);
    u32 expected_order[] = {200, 300, unmapped, high_byte_key};
    for (u32 i = 0; i < 4; i++) EXPECT_EQ(array_at<Glyph>(sized->glyphs, 128 + i)->code, expected_order[i]);

    EXPECT_NE(lookup_glyph(sized, 200)->glyph_index, 0u);
    // Codes the font lacks keep their own key and get the missing-glyph shape.
    for (u32 code : {unmapped, high_byte_key}) {
        Glyph *glyph = lookup_glyph(sized, code);
        EXPECT_EQ(glyph->glyph_index, 0u);
        EXPECT_NE(glyph->bitmap, nullptr);
        EXPECT_GT(glyph->width, 0);
        EXPECT_EQ(bitmap_of(*glyph), rasterised(*sized, *glyph));
    }
}

TEST_F(FontTest, PoolGrowthKeepsEveryBitmap) {
    SizedFont *sized = get_sized_font(120); // already past the first pool at this size
    ASSERT_GT(sized->pool.used, 0x20000u);
    std::vector<std::vector<u8>> before;
    for (u32 code = 0; code < 128; code++) before.push_back(bitmap_of(*lookup_glyph(sized, code)));

    u8 *first_pool = sized->pool.data;
    u32 code = 160;
    for (; sized->pool.data == first_pool && code < 2000; code++) lookup_glyph(sized, code);
    ASSERT_NE(sized->pool.data, first_pool) << "the pool never moved";
    lookup_glyph(sized, code); // one more after the move

    // The capacity only ever doubles from its first value at these sizes.
    u64 capacity = 0x20000;
    while (capacity < sized->pool.capacity) capacity *= 2;
    EXPECT_EQ(capacity, sized->pool.capacity);
    EXPECT_LE(sized->pool.used, sized->pool.capacity);

    for (u32 i = 0; i < 128; i++) EXPECT_EQ(bitmap_of(*array_at<Glyph>(sized->glyphs, i)), before[i]) << i;
    for (u64 i = 32; i < sized->glyphs.count; i++) {
        Glyph *glyph = array_at<Glyph>(sized->glyphs, i);
        ASSERT_GE(glyph->bitmap, sized->pool.data) << glyph->code;
        ASSERT_LE(glyph->bitmap + glyph->width * glyph->height, sized->pool.data + sized->pool.used) << glyph->code;
        EXPECT_EQ(bitmap_of(*glyph), rasterised(*sized, *glyph)) << glyph->code;
    }
}
