#include <gtest/gtest.h>

#include "render_fixtures.h"

TEST(Blend, WorkedValues) {
    struct { u32 destination, colour, expected; } cases[] = {
        {0xFF1A1A1A, 0x80FFFFFF, 0xFF8C8C8C},
        {0xFF1A1A1A, 0x32FFFFFF, 0xFF464646},
        {0xFF1A1A1A, 0xC8FFFFFF, 0xFFCDCDCD},
        {0x800000FF, 0x80FF0000, 0xBFAA0054}, // translucent destination
        {0x00123456, 0x80FF0000, 0x80FF0000}, // empty destination takes the colour as it is
    };
    for (auto c : cases) {
        TestCanvas t(1, 1, c.destination);
        blend_rect(&t.canvas, t.bounds(), Rect{0, 0, 1, 1}, c.colour);
        EXPECT_EQ(t.at(0, 0), c.expected) << std::hex << c.destination << " " << c.colour;
    }
}

TEST(Blend, OpaqueDestinationStaysOpaque) {
    u32 last_green = 0;
    for (u32 alpha = 1; alpha < 255; alpha++) {
        TestCanvas t(2, 1, 0xFF000000);
        t.storage[1] = 0xFFFFFFFF;
        blend_rect(&t.canvas, t.bounds(), Rect{0, 0, 2, 1}, alpha << 24 | 0x00FF00);
        EXPECT_EQ(t.at(0, 0) >> 24, 0xFFu) << alpha;
        EXPECT_EQ(t.at(1, 0) >> 24, 0xFFu) << alpha;
        EXPECT_EQ(t.at(0, 0) & 0xFF00FF, 0u) << alpha; // channels the colour lacks stay black
        u32 green = (t.at(0, 0) >> 8) & 0xFF;
        EXPECT_GE(green, last_green) << alpha;
        last_green = green;
    }
}

// Which pixels a rectangle covers, clipped by canvas and clip alike.
TEST(FillRect, ClipsAtEverySide) {
    const i32 W = 8, H = 6;
    struct { Rect clip, rect; } cases[] = {
        {{0, 0, W, H}, {-2, 1, 4, 2}},   // left
        {{0, 0, W, H}, {6, 1, 5, 2}},    // right
        {{0, 0, W, H}, {1, -3, 2, 5}},   // top
        {{0, 0, W, H}, {1, 4, 2, 9}},    // bottom
        {{0, 0, W, H}, {-5, -5, 20, 20}}, // every side
        {{0, 0, W, H}, {8, 0, 3, 3}},    // just right of the canvas
        {{0, 0, W, H}, {0, -2, 3, 2}},   // just above
        {{0, 0, W, H}, {2, 2, 0, 3}},    // zero width
        {{0, 0, W, H}, {2, 2, 3, -1}},   // negative height
        {{5, 5, 3, 2}, {0, 0, W, H}},    // only the clip's size counts
        {{0, 0, 99, 99}, {0, 0, 99, 99}}, // a clip past the canvas stops at its edge
    };
    for (auto c : cases) {
        TestCanvas t(W, H, 0xFF101010);
        fill_rect(&t.canvas, c.clip, c.rect, 0x00ABCDEF);
        for (i32 y = 0; y < H; y++) {
            for (i32 x = 0; x < W; x++) {
                bool inside = x >= c.rect.x && x < c.rect.x + c.rect.w && y >= c.rect.y && y < c.rect.y + c.rect.h &&
                              x < c.clip.w && y < c.clip.h;
                EXPECT_EQ(t.at(x, y), inside ? 0x00ABCDEFu : 0xFF101010u)
                    << "rect " << c.rect.x << "," << c.rect.y << " " << c.rect.w << "x" << c.rect.h << " at " << x
                    << "," << y;
            }
        }
    }
}

TEST(FillRect, HugeValuesDoNotWrap) {
    TestCanvas t(4, 4, 0);
    fill_rect(&t.canvas, t.bounds(), Rect{2000000000, 0, 2000000000, 4}, 1); // its right edge is past 2^31
    fill_rect(&t.canvas, t.bounds(), Rect{0, -2000000000, 4, 2000000003}, 2); // reaches down to row 2
    for (i32 y = 0; y < 4; y++) {
        for (i32 x = 0; x < 4; x++) EXPECT_EQ(t.at(x, y), y < 3 ? 2u : 0u) << x << "," << y;
    }
}

TEST(Alpha, ZeroAndFull) {
    TestCanvas filled(3, 1, 0xFF1A1A1A), blended(3, 1, 0xFF1A1A1A);
    fill_rect(&filled.canvas, filled.bounds(), Rect{0, 0, 3, 1}, 0xFF336699);
    blend_rect(&blended.canvas, blended.bounds(), Rect{0, 0, 3, 1}, 0xFF336699);
    EXPECT_EQ(filled.storage, blended.storage);

    TestCanvas t(1, 1, 0xFF1A1A1A);
    fill_rect(&t.canvas, t.bounds(), Rect{0, 0, 1, 1}, 0x00336699); // stored as it is
    EXPECT_EQ(t.at(0, 0), 0x00336699u);

    const u8 ink = 255;
    for (u32 destination : {0xFF1A1A1Au, 0x00000000u}) {
        TestCanvas u(1, 1, destination);
        blend_rect(&u.canvas, u.bounds(), Rect{0, 0, 1, 1}, 0x00FFFFFF);
        blit_coverage(&u.canvas, u.bounds(), &ink, 1, 1, Rect{0, 0, 1, 1}, 0, 0, 0x00FFFFFF);
        EXPECT_EQ(u.at(0, 0), destination);
    }
}

TEST(BlitCoverage, PerPixelRules) {
    struct { u32 destination; u8 coverage; u32 colour, expected; } cases[] = {
        {0xFF1A1A1A, 255, 0xFF336699, 0xFF336699}, // full ink stores the colour
        {0x40000000, 255, 0xFF336699, 0xFF336699},
        {0xFF1A1A1A, 0, 0xFF336699, 0xFF1A1A1A},   // no ink leaves an opaque pixel
        {0x00FFFFFF, 0, 0xFF336699, 0x00336699},   // an empty pixel takes the colour with alpha 0
        {0x00FFFFFF, 77, 0xFF336699, 0x4D336699},  // ... or with the ink's alpha
        {0xFF1A1A1A, 128, 0xFFFFFFFF, 0xFF8C8C8C}, // blends like blend_rect with alpha 128
        {0xFF1A1A1A, 255, 0x80FFFFFF, 0xFF8C8C8C}, // the colour's alpha scales the ink
        {0x00000000, 200, 0x80FFFFFF, 0x64FFFFFF}, // trunc(200 * 128/255) = 100
        {0x800000FF, 255, 0x80FF0000, 0xBFAA0054},
    };
    for (auto c : cases) {
        TestCanvas t(1, 1, c.destination);
        blit_coverage(&t.canvas, t.bounds(), &c.coverage, 1, 1, Rect{0, 0, 1, 1}, 0, 0, c.colour);
        EXPECT_EQ(t.at(0, 0), c.expected) << std::hex << c.destination << " " << (int)c.coverage << " " << c.colour;
    }
}

// Ink of coverage a in an opaque colour blends exactly like a rectangle of
// alpha a, over opaque and translucent pixels alike.
TEST(BlitCoverage, InkBlendsLikeTranslucentFill) {
    for (u32 destination : {0xFF1A1A1Au, 0xFFF0E0D0u, 0x800000FFu, 0x01FFFFFFu, 0xFE7F7F7Fu}) {
        for (u32 a = 1; a < 255; a++) {
            TestCanvas inked(1, 1, destination), filled(1, 1, destination);
            u8 coverage = (u8)a;
            blit_coverage(&inked.canvas, inked.bounds(), &coverage, 1, 1, Rect{0, 0, 1, 1}, 0, 0, 0xFF3399CC);
            blend_rect(&filled.canvas, filled.bounds(), Rect{0, 0, 1, 1}, a << 24 | 0x3399CC);
            ASSERT_EQ(inked.at(0, 0), filled.at(0, 0)) << std::hex << destination << " " << a;
        }
    }
}

// Drawn onto an empty canvas in opaque colour, each pixel's alpha is the
// coverage that landed there, which shows which bitmap pixel went where.
TEST(BlitCoverage, DrawsTheVisibleInnerPart) {
    const i32 BW = 4, BH = 3;
    u8 bitmap[BW * BH];
    for (i32 i = 0; i < BW * BH; i++) bitmap[i] = (u8)(10 + i);
    struct { i32 x, y; Rect source; } cases[] = {
        {-1, -2, {0, 0, BW, BH}}, // starts left of and above the canvas
        {3, 4, {0, 0, BW, BH}},   // runs past the right and bottom edges
        {-3, 0, {0, 0, BW, BH}},
        {1, 1, {0, 0, 2, 2}},     // only the top-left of the bitmap
        {1, 1, {7, 7, 9, 9}},     // a source larger than the bitmap draws the bitmap
        {-4, 0, {0, 0, BW, BH}},  // entirely left of the canvas
        {0, 6, {0, 0, BW, BH}},   // entirely below
    };
    const i32 W = 6, H = 6;
    for (auto c : cases) {
        TestCanvas t(W, H, 0);
        blit_coverage(&t.canvas, t.bounds(), bitmap, BW, BH, c.source, c.x, c.y, 0xFF102030);
        i32 drawn_w = c.source.w < BW ? c.source.w : BW, drawn_h = c.source.h < BH ? c.source.h : BH;
        for (i32 y = 0; y < H; y++) {
            for (i32 x = 0; x < W; x++) {
                i32 bx = x - c.x, by = y - c.y;
                bool inside = bx >= 0 && bx < drawn_w && by >= 0 && by < drawn_h;
                u32 expected = inside ? (u32)bitmap[by * BW + bx] << 24 | 0x102030 : 0;
                EXPECT_EQ(t.at(x, y), expected) << "at " << c.x << "," << c.y << " pixel " << x << "," << y;
            }
        }
    }
}
