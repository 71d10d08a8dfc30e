#include <gtest/gtest.h>

#include "platform/canvas.h"
#include "foundation/heap.h"

TEST(CanvasCapacity, SmallestPowerOfTwoForFourBytesAPixel) {
    struct Case {
        i32 width, height;
        u64 capacity;
    } cases[] = {
        {0, 0, 1}, {0, 500, 1}, {-3, 10, 1}, {1, 1, 4}, {3, 1, 16}, {2, 2, 16}, {1000, 936, 4194304},
        {16384, 8192, (u64)1 << 29}, {16384, 32768, (u64)1 << 31}, {16385, 32768, 0}, {40000, 40000, 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(canvas_capacity(c.width, c.height), c.capacity) << c.width << " x " << c.height;
    }
}

TEST(CanvasResize, GrowsByPowersOfTwoAndNeverPastItsBuffer) {
    Canvas canvas = {};
    canvas_resize(&canvas, 3, 1);
    EXPECT_EQ(canvas.capacity, 16u);
    u32 *first = canvas.pixels;
    canvas_resize(&canvas, 2, 2); // fits: the buffer stays
    EXPECT_EQ(canvas.pixels, first);
    EXPECT_EQ(canvas.width, 2);
    canvas_resize(&canvas, 0, 0); // minimised: empty, buffer kept
    EXPECT_EQ(canvas.capacity, 16u);
    EXPECT_EQ(canvas.width * canvas.height, 0);
    canvas_resize(&canvas, 40000, 40000); // more than a heap block
    EXPECT_EQ(canvas.width, 0);
    EXPECT_EQ(canvas.height, 0);
    EXPECT_EQ(canvas.capacity, 16u);
    os_free(canvas.pixels);
}
