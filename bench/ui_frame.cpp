// Draws full frames of the real interface, as the frame loop does: the two
// input rows and a window full of result rows from a real search of a
// generated folder tree, into a 1000 x 920 canvas. Prints the median time
// per frame.
// Usage: bench_ui_frame [font file]; by default the font next to it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench_text.h"
#include "render/font.h"
#include "search/search.h"
#include "search/worker.h"
#include "ui/edit.h"
#include "ui/field.h"
#include "ui/input.h"
#include "ui/results_view.h"
#include "ui/state.h"

static const i32 FRAME_W = 1000, FRAME_H = 920;
static const int FILES = 40, LINES_PER_FILE = 200, FRAMES = 300;

// Source-like files in two folder levels; every third line holds the query.
static std::filesystem::path make_tree() {
    std::random_device random;
    std::filesystem::path root = std::filesystem::temp_directory_path() / ("vorrex-bench-" + std::to_string(random()));
    u32 state = 12345;
    for (int f = 0; f < FILES; f++) {
        std::filesystem::path folder = root / ("module" + std::to_string(f % 5)) / "src";
        std::filesystem::create_directories(folder);
        std::ofstream out(folder / ("file" + std::to_string(f) + ".cpp"));
        for (int line = 0; line < LINES_PER_FILE; line++) {
            std::string text = line % 3 == 0 ? "    needle_call(" : "    ";
            append_source_words(&text, 110, &state);
            out << text << "\n";
        }
    }
    return root;
}

static void draw_frame() {
    fill_rect(&main_window->canvas, canvas_bounds(main_window->canvas), canvas_bounds(main_window->canvas), 0xFF1A1A1A);
    RowLayout row = {6, 4, false, 0, 0, FRAME_W, ui_settings.line_height + 8, false, 300, 400};
    results_begin_read();
    draw_input_field(&row, S("Path: "), &path_field, path_saved);
    if (!row.stop_frame) draw_input_field(&row, S("Src: "), &query_field, query_saved);
    if (!row.stop_frame) draw_result_view(&row);
    results_end_read();
}

int main(int argc, char **argv) {
    if (!load_bench_font(argc, argv)) return 1;
    std::filesystem::path root = make_tree();
    std::string root_text = root.generic_string();

    std::vector<u32> pixels((size_t)FRAME_W * FRAME_H);
    OsWindow window = {};
    window.client_w = FRAME_W;
    window.client_h = FRAME_H;
    window.canvas = Canvas{FRAME_W, FRAME_H, pixels.data(), pixels.size() * sizeof(u32)};
    main_window = &window;
    scratch_text = strbuf_create(1024);
    input_init();
    strbuf_set(&path_field, Str{root_text.size(), (char *)root_text.data()});
    strbuf_set(&query_field, S("needle_call"));
    focused_field = &query_field;
    select_only(0, (i32)query_field.size);

    search_run_now(str_of(path_field), str_of(query_field), SearchOptions{});
    results_begin_read();
    u64 rows = result_line_count();
    results_end_read();

    std::vector<double> times;
    for (int frame = 0; frame < FRAMES; frame++) {
        auto start = std::chrono::steady_clock::now();
        draw_frame();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    printf("ui_frame: %llu result rows, %d frames of %dx%d: median %.3f ms per frame (goal <= 2 ms)\n",
           (unsigned long long)rows, FRAMES, FRAME_W, FRAME_H, times[times.size() / 2]);
    return rows ? 0 : 1;
}
