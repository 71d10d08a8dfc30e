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
        {"\xC3\xA9", 6, 17},  // two bytes, one character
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

// In a monospace font N characters are N advances, whatever their script
// and however many bytes each takes.
TEST_F(DrawText, Utf8CharactersTakeOneAdvanceEach) {
    struct { const char *text; i32 characters; } cases[] = {
        {"Gr\xC3\xBC\xC3\x9F" "e", 5},                     // Grüße
        {"\xC2\xA9 2024", 6},                              // © 2024
        {"\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1", 6}, // Ελλάδα
        {"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", 6}, // Привет
        {"\xE2\x80\xA6", 1},                               // …
    };
    for (auto c : cases) {
        TestCanvas t(200, 40, 0xFF000000);
        TextSize size = draw_text(&t.canvas, 0, 20, 14, 14, 0xFFFFFFFF, str_from_cstr(c.text));
        EXPECT_EQ(size.width, 6 * c.characters) << c.text;
        bool any_ink = false;
        for (u32 pixel : t.storage) any_ink |= pixel != 0xFF000000;
        EXPECT_TRUE(any_ink) << c.text;
    }
}

// Each byte that is not part of valid UTF-8 is one U+FFFD, half as
// opaque as the text, so that columns still count bytes there.
TEST_F(DrawText, InvalidBytesDrawOneDimReplacementEach) {
    SizedFont *sized = get_sized_font(14);
    const Glyph replacement = *lookup_glyph(sized, 0xFFFD);
    ASSERT_NE(replacement.glyph_index, 0u) << "a font maps U+FFFD";
    i32 a = lookup_glyph(sized, 'a')->advance, r = replacement.advance;
    struct { std::string text; i32 width; } cases[] = {
        {"\xFF", r},
        {"a\xC3", a + r},                 // cut short at the end
        {"\xC3" "a", r + a},              // a lead byte without its continuation
        {"\xE2\x82" "a", 2 * r + a},      // two of three bytes
        {"\xC0\xAF", 2 * r},              // an overlong "/"
        {"\xED\xA0\x80", 3 * r},          // a surrogate
        {"\xF4\x90\x80\x80", 4 * r},      // past U+10FFFF
        {"\x80\x80\xC3\xA9", 2 * r + a},  // stray continuations, then é
    };
    for (auto &c : cases) {
        TestCanvas t(200, 40, 0);
        EXPECT_EQ(draw_text(&t.canvas, 0, 20, 14, 14, 0xFFFFFFFF, str_view(c.text)).width, c.width) << c.text;
    }
    TestCanvas t(80, 40, 0xFF000000);
    draw_text(&t.canvas, 10, 20, 14, 14, 0xFFFFFFFF, S("\xFF"));
    u8 brightest = 0;
    for (u32 pixel : t.storage) brightest = std::max(brightest, (u8)pixel);
    EXPECT_EQ(brightest, 127) << "dim: full coverage at half the text's opacity";
}

// A character the font lacks comes from a fallback font at that font's
// width; one that no font has is one missing-glyph shape.
TEST_F(DrawText, FallbackFontsAndTheMissingShape) {
    SizedFont *sized = get_sized_font(14);
    const Glyph cjk = *lookup_glyph(sized, 0x4E2D); // 中
    EXPECT_NE(cjk.face, 0u);
    EXPECT_NE(cjk.glyph_index, 0u);
    EXPECT_GT(cjk.advance, 6) << "a wide character";
    TestCanvas t(200, 40, 0);
    EXPECT_EQ(draw_text(&t.canvas, 10, 20, 14, 14, 0xFFFFFFFF, S("\xE4\xB8\xAD\xE6\x96\x87")).width,
              cjk.advance + lookup_glyph(sized, 0x6587)->advance);
    expect_glyph_at(t, cjk, 10, 20);
    EXPECT_EQ(font.fallbacks.count, 1u) << "the second character came from the font loaded for the first";

    const Glyph none = *lookup_glyph(sized, 0x10FFFD);
    EXPECT_EQ(none.face, 0u);
    EXPECT_EQ(none.glyph_index, 0u);
    EXPECT_EQ(draw_text(&t.canvas, 0, 20, 14, 14, 0xFFFFFFFF, S("\xF4\x8F\xBF\xBD")).width, none.advance);
}

// Glyphs met for the first time while a text is laid out grow the pool of
// their size; every character is still drawn from its own bitmap (the
// AddressSanitizer build sees a read of the freed pool otherwise).
TEST_F(DrawText, PoolGrowthDuringTheLayoutKeepsEveryBitmap) {
    std::string text; // the Cyrillic letters of the font itself, about 10 kB each at this size
    for (u32 code = 0x410; code < 0x450; code++) {
        text += (char)(0xC0 | code >> 6);
        text += (char)(0x80 | (code & 0x3F));
    }
    TestCanvas first(8000, 200, 0), again(8000, 200, 0);
    u64 capacity = get_sized_font(150)->pool.capacity;
    draw_text(&first.canvas, 0, 160, 150, 150, 0xFFFFFFFF, str_view(text));
    ASSERT_GT(get_sized_font(150)->pool.capacity, capacity) << "the pool grew (and may move) while the text was laid out";
    draw_text(&again.canvas, 0, 160, 150, 150, 0xFFFFFFFF, str_view(text)); // every glyph cached
    EXPECT_TRUE(first.storage == again.storage);
}

// Result rows show control bytes as their pictures and stop tabs every
// four columns; other text keeps the plain rules.
TEST_F(DrawText, RowRulesForControlsAndTabs) {
    const u32 row = TEXT_CONTROL_PICTURES | TEXT_TAB_STOPS;
    SizedFont *sized = get_sized_font(14);
    struct { std::string text; u32 flags; i32 width; } cases[] = {
        {"\t", row, 24},
        {"ab\tc", row, 30},
        {"abcd\tc", row, 54},
        {"abcde\t", row, 48},
        {"\t\t", row, 48},
        {"\t", 0, 28},
        {"\x1B", 0, 4},
        {"\x1B", row, lookup_glyph(sized, 0x241B)->advance},
        {"\x7F", row, lookup_glyph(sized, 0x2421)->advance},
        {std::string("a\0\n", 3), row, 6 + lookup_glyph(sized, 0x2400)->advance + lookup_glyph(sized, 0x240A)->advance},
    };
    for (auto &c : cases) {
        TextSize size = measure_text(14, 14, str_view(c.text), c.flags);
        EXPECT_EQ(size.width, c.width) << c.text << " flags " << c.flags;
        EXPECT_EQ(size.height, 14) << c.text << " flags " << c.flags;
    }
    EXPECT_NE(lookup_glyph(sized, 0x241B)->glyph_index, 0u) << "a font has the control pictures";

    TestCanvas t(80, 40, 0xFF000000);
    draw_text(&t.canvas, 10, 20, 14, 14, 0xFFFFFFFF, S("\x1B"), row);
    u8 brightest = 0;
    for (u32 pixel : t.storage) brightest = std::max(brightest, (u8)pixel);
    EXPECT_GT(brightest, 0);
    EXPECT_LE(brightest, 127) << "pictures are dim";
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
    font_release(&font);
    EXPECT_EQ(get_sized_font(14), nullptr);
    TestCanvas t(40, 40, 0xFF000000);
    TextSize size = draw_text(&t.canvas, 5, 20, 14, 15, 0xFFFFFFFF, S("abc\ndef"));
    EXPECT_EQ(size.width, 0);
    for (u32 pixel : t.storage) ASSERT_EQ(pixel, 0xFF000000u);
}

// Rows a fifteenth taller than the text, the baseline at the font's ascent
// below half the spare room; the design's 15 and 12 at 14 pixels. Given
// multiples of the size are taken as they are.
TEST_F(DrawText, MetricsFollowTheSize) {
    struct { i32 size; TextMetricRules rules; i32 line_height, text_y_offset; } cases[] = {
        {14, {}, 15, 12},
        {20, {}, 21, 1 + font_ascent(20)},
        {28, {}, 30, 1 + font_ascent(28)},
        {40, {}, 43, 2 + font_ascent(40)},
        {6, {}, 6, font_ascent(6)},
        {200, {}, 214, 7 + font_ascent(200)},
        {20, {true, 1.5, false, 0}, 30, 5 + font_ascent(20)},
        {16, {true, 1.25, true, 0.75}, 20, 12},
        {10, {true, -1, true, -0.5}, 10, -5}, // a row never lower than its text
    };
    for (auto c : cases) {
        TextMetrics metrics = text_metrics_at(c.size, c.rules);
        EXPECT_EQ(metrics.font_size, c.size);
        EXPECT_EQ(metrics.line_height, c.line_height) << c.size;
        EXPECT_EQ(metrics.text_y_offset, c.text_y_offset) << c.size;
    }
    for (i32 size = 6; size <= 200; size++) {
        TextMetrics metrics = text_metrics_at(size, {});
        EXPECT_GE(metrics.text_y_offset, font_ascent(size)) << "nothing above the row's top at " << size;
        EXPECT_LE(metrics.text_y_offset + size - font_ascent(size), metrics.line_height) << "nor below it at " << size;
    }
    EXPECT_EQ(font_ascent(14), 11) << "Source Code Pro: the design's 12 is a pixel below its ascent";
}
