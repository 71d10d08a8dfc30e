// Draws full frames the way the program does (clear, then 60 rows of 120
// characters) and prints the median time per frame: rows of ASCII source
// text, then rows of UTF-8 text in several scripts (CJK from a fallback
// font) drawn by the match rows' rules.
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

// Rows of words in Latin, Greek, Cyrillic and CJK with a tab and a control
// byte now and then, about 120 characters each.
static std::vector<std::string> utf8_rows() {
    static const char *words[] = {"Gr\xC3\xBC\xC3\x9F" "e", "\xC2\xA9", "stra\xC3\x9F" "e", "\xCE\xBB\xCF\x8C\xCE\xB3\xCE\xBF\xCF\x82",
                                  "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", "\xE4\xB8\xAD\xE6\x96\x87",
                                  "\xE6\x96\x87\xE4\xBB\xB6", "na\xC3\xAFve", "\t", "\x1B[0m", "r\xC3\xA9sum\xC3\xA9", "x"};
    std::vector<std::string> rows;
    u32 state = 54321;
    for (i32 row = 0; row < ROWS; row++) {
        std::string text;
        for (i32 characters = 0; characters < COLUMNS; characters += 7) {
            state = state * 1103515245u + 12345u;
            text += words[(state >> 16) % (sizeof(words) / sizeof(words[0]))];
            text += ' ';
        }
        rows.push_back(text);
    }
    return rows;
}

static double median_frame_ms(Canvas *canvas, const std::vector<std::string> &rows, u32 flags) {
    std::vector<double> times;
    for (int frame = 0; frame < FRAMES; frame++) {
        auto start = std::chrono::steady_clock::now();
        fill_rect(canvas, canvas_bounds(*canvas), canvas_bounds(*canvas), 0xFF1A1A1A);
        for (i32 row = 0; row < ROWS; row++) {
            const std::string &text = rows[row];
            draw_text(canvas, 4, row * LINE_HEIGHT + TEXT_Y_OFFSET, FONT_SIZE, FONT_SIZE, 0xFFDCDCDC,
                      Str{text.size(), (char *)text.data()}, flags);
        }
        auto end = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

int main(int argc, char **argv) {
    if (!load_bench_font(argc, argv)) return 1;
    std::vector<u32> pixels((size_t)FRAME_W * FRAME_H);
    Canvas canvas = {FRAME_W, FRAME_H, pixels.data(), pixels.size() * sizeof(u32)};
    printf("render_frame: %dx%d, %d rows of %d characters: median %.3f ms per frame over %d frames\n", FRAME_W, FRAME_H,
           ROWS, COLUMNS, median_frame_ms(&canvas, sample_rows(), 0), FRAMES);
    printf("render_frame: %dx%d, %d rows of UTF-8 text: median %.3f ms per frame over %d frames\n", FRAME_W, FRAME_H,
           ROWS, median_frame_ms(&canvas, utf8_rows(), TEXT_CONTROL_PICTURES | TEXT_TAB_STOPS), FRAMES);
    return 0;
}
