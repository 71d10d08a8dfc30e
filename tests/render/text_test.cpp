#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "../support/text.h"
#include "render/text.h"
#include "render_fixtures.h"

class DrawText : public FontTest {};

// Source Code Pro advances every character 6 pixels at size 14; a line
// advance other than the pixel size shows which of the two each rule uses.
TEST_F(DrawText, Metrics) {
    struct { std::string text; i32 width, height; } cases[] = {
        {"", 0, 17},
        {"ab", 12, 17},
        {"ab\ncde", 18, 34},  // the wider line
        {"abc\nd", 18, 34},
        {"abc\n", 18, 34},    // an empty last line counts in the height only
        {"\n\n", 0, 51},
        {"\t", 28, 17},       // twice the pixel size, not a tab stop
        {"a\tb", 40, 17},
        {"\r", 4, 17},        // codes below 32 move the pen 14 / 4 + 1
        {"a\x01\x1F", 14, 17},
        {"a ", 12, 17},       // trailing blanks count
        {"\xC3\xA9", 12, 17}, // two bytes, two missing glyphs
        {std::string("a\0b", 3), 16, 17},
    };
    for (auto &c : cases) {
        TestCanvas t(64, 64, 0xFF000000);
        TextSize size = draw_text(&t.canvas, 5, 20, 14, 17, 0xFFFFFFFF, str_view(c.text));
        EXPECT_EQ(size.width, c.width) << c.text;
        EXPECT_EQ(size.height, c.height) << c.text;
    }
}

TEST_F(DrawText, BlanksAndControlCodesDrawNothing) {
    for (std::string text : {"", " \t\r", "\n\n", "\x01\x1F "}) {
        TestCanvas t(64, 64, 0xFF000000);
        draw_text(&t.canvas, 5, 20, 14, 14, 0xFFFFFFFF, str_view(text));
        for (u32 pixel : t.storage) ASSERT_EQ(pixel, 0xFF000000u) << text;
    }
}

// On an empty canvas the alpha of each pixel is the coverage drawn there.
static void expect_glyph_at(const TestCanvas &t, const Glyph &glyph, i32 pen_x, i32 baseline) {
    for (i32 y = 0; y < glyph.height; y++) {
        for (i32 x = 0; x < glyph.width; x++) {
            u32 pixel = t.at(pen_x + glyph.x_offset + x, baseline + glyph.y_offset + y);
            ASSERT_EQ(pixel >> 24, glyph.bitmap[y * glyph.width + x]) << glyph.code << " at " << x << "," << y;
        }
    }
}

TEST_F(DrawText, GlyphsLandOnTheBaselineOfTheirLine) {
    TestCanvas t(80, 80, 0);
    draw_text(&t.canvas, 10, 20, 14, 15, 0xFF102030, S("A g\n\tW")); // boxes apart: A is wider than its advance
    SizedFont *sized = get_sized_font(14);
    expect_glyph_at(t, *lookup_glyph(sized, 'A'), 10, 20);
    expect_glyph_at(t, *lookup_glyph(sized, 'g'), 22, 20);
    expect_glyph_at(t, *lookup_glyph(sized, 'W'), 10 + 28, 35);
    EXPECT_EQ(t.at(12, 16) & 0xFFFFFF, 0x102030u);
}

TEST_F(DrawText, HighBytesDrawTheMissingGlyphEach) {
    TestCanvas t(80, 40, 0);
    TextSize size = draw_text(&t.canvas, 10, 20, 14, 14, 0xFFFFFFFF, S("\xC3\xA9"));
    SizedFont *sized = get_sized_font(14);
    Glyph *first = lookup_glyph(sized, 0xFFFFFFC3), *second = lookup_glyph(sized, 0xFFFFFFA9);
    EXPECT_EQ(first->glyph_index, 0u);
    EXPECT_EQ(second->glyph_index, 0u);
    EXPECT_EQ(size.width, first->advance + second->advance);
    expect_glyph_at(t, *first, 10, 20);
    expect_glyph_at(t, *second, 10 + first->advance, 20);
}

// Drawn across the canvas edges, text shows exactly the part that a larger
// canvas shows at the same place, and measures the same.
TEST_F(DrawText, ClippedTextShowsItsVisiblePart) {
    Str text = S("Wide text\n runs off");
    TestCanvas whole(120, 60, 0xFF000000), clipped(40, 20, 0xFF000000);
    TextSize whole_size = draw_text(&whole.canvas, 30, 25, 14, 14, 0xFFFFFFFF, text);
    TextSize clipped_size = draw_text(&clipped.canvas, -10, 5, 14, 14, 0xFFFFFFFF, text);
    EXPECT_EQ(whole_size.width, clipped_size.width);
    EXPECT_EQ(whole_size.height, clipped_size.height);
    bool any_ink = false;
    for (i32 y = 0; y < 20; y++) {
        for (i32 x = 0; x < 40; x++) {
            ASSERT_EQ(clipped.at(x, y), whole.at(x + 40, y + 20)) << x << "," << y;
            any_ink |= clipped.at(x, y) != 0xFF000000;
        }
    }
    EXPECT_TRUE(any_ink);
}

// DejaVu Sans kerns "To" by -348 and "AV" by -131 font units, at 2384 units
// per pixel height; each pair's kerning is truncated toward zero.
TEST_F(DrawText, KerningOfPairs) {
    use_font(DEJAVU_SANS);
    struct { const char *pair; i32 pixel_size, kerning; } cases[] = {
        {"To", 14, -2},
        {"AV", 14, 0}, // -0.77 pixels
        {"AV", 40, -2},
    };
    for (auto c : cases) {
        TestCanvas t(200, 100, 0xFF000000);
        TextSize size = draw_text(&t.canvas, 0, 50, c.pixel_size, c.pixel_size, 0xFFFFFFFF, str_view(c.pair));
        SizedFont *sized = get_sized_font(c.pixel_size);
        i32 advances = lookup_glyph(sized, (u8)c.pair[0])->advance + lookup_glyph(sized, (u8)c.pair[1])->advance;
        EXPECT_EQ(size.width, advances + c.kerning) << c.pair << " at " << c.pixel_size;
    }

    // No kerning across a tab, a carriage return or a line feed.
    SizedFont *sized = get_sized_font(14);
    i32 t_advance = lookup_glyph(sized, 'T')->advance, o_advance = lookup_glyph(sized, 'o')->advance;
    TestCanvas t(200, 100, 0xFF000000);
    EXPECT_EQ(draw_text(&t.canvas, 0, 50, 14, 14, 0xFFFFFFFF, S("T\to")).width, t_advance + 28 + o_advance);
    EXPECT_EQ(draw_text(&t.canvas, 0, 50, 14, 14, 0xFFFFFFFF, S("T\ro")).width, t_advance + 4 + o_advance);
    EXPECT_EQ(draw_text(&t.canvas, 0, 50, 14, 14, 0xFFFFFFFF, S("T\no")).width, std::max(t_advance, o_advance));
}

TEST_F(DrawText, WithoutAFontNothingIsDrawn) {
    release_font(&font);
    EXPECT_EQ(get_sized_font(14), nullptr);
    TestCanvas t(40, 40, 0xFF000000);
    TextSize size = draw_text(&t.canvas, 5, 20, 14, 15, 0xFFFFFFFF, S("abc\ndef"));
    EXPECT_EQ(size.width, 0);
    for (u32 pixel : t.storage) ASSERT_EQ(pixel, 0xFF000000u);
}
