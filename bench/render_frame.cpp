// Draws full frames the way the program does (clear, then 60 rows of 120
// characters) and prints the median time per frame.
// Usage: bench_render_frame [font file]; by default the font next to it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_text.h"
#include "render/font.h"
#include "render/text.h"

static const i32 FRAME_W = 1000, FRAME_H = 920;
static const i32 ROWS = 60, COLUMNS = 120;
static const i32 FONT_SIZE = 14, LINE_HEIGHT = 15, TEXT_Y_OFFSET = 12;
static const int FRAMES = 300;

// Rows of printable text like the lines of a source file.
static std::vector<std::string> sample_rows() {
    std::vector<std::string> rows;
    u32 state = 12345;
    for (i32 row = 0; row < ROWS; row++) {
        std::string text;
        append_source_words(&text, COLUMNS, &state);
        rows.push_back(text);
    }
    return rows;
}

int main(int argc, char **argv) {
    if (!load_bench_font(argc, argv)) return 1;
    std::vector<u32> pixels((size_t)FRAME_W * FRAME_H);
    Canvas canvas = {FRAME_W, FRAME_H, pixels.data(), pixels.size() * sizeof(u32)};
    std::vector<std::string> rows = sample_rows();

    std::vector<double> times;
    for (int frame = 0; frame < FRAMES; frame++) {
        auto start = std::chrono::steady_clock::now();
        fill_rect(&canvas, canvas_bounds(canvas), canvas_bounds(canvas), 0xFF1A1A1A);
        for (i32 row = 0; row < ROWS; row++) {
            const std::string &text = rows[row];
            draw_text(&canvas, 4, row * LINE_HEIGHT + TEXT_Y_OFFSET, FONT_SIZE, FONT_SIZE, 0xFFDCDCDC,
                      Str{text.size(), (char *)text.data()});
        }
        auto end = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    std::sort(times.begin(), times.end());
    printf("render_frame: %dx%d, %d rows of %d characters: median %.3f ms per frame over %d frames\n", FRAME_W, FRAME_H,
           ROWS, COLUMNS, times[times.size() / 2], FRAMES);
    return 0;
}
