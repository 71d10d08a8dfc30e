// Shared by the render tests: the installed font and a way to start over
// with a fresh copy of it.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "platform/os.h"
#include "render/canvas.h"
#include "render/font.h"

#define SOURCE_CODE_PRO VORREX_BUILD_DIR "/source_code_pro.otf"
// A font with kerning pairs, from Debian's fonts-dejavu-core.
#define DEJAVU_SANS "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"

// Makes the named font the current one for the test's duration.
class FontTest : public ::testing::Test {
protected:
    void use_font(const char *path) {
        font_release(&font);
        font = load_font(str_from_cstr(path));
        ASSERT_TRUE(font_loaded(font)) << path;
    }
    void SetUp() override { use_font(SOURCE_CODE_PRO); }
    void TearDown() override { font_release(&font); }
};

// A small canvas filled with one value.
struct TestCanvas {
    std::vector<u32> storage;
    Canvas canvas;
    TestCanvas(i32 width, i32 height, u32 fill) : storage((size_t)width * height, fill) {
        canvas = Canvas{width, height, storage.data(), storage.size() * sizeof(u32)};
    }
    u32 at(i32 x, i32 y) const { return storage[(size_t)y * canvas.width + x]; }
    Rect bounds() const { return canvas_bounds(canvas); }
};
