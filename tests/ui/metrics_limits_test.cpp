// The largest and smallest text metrics the settings allow, drawn in whole
// frames: the sanitizer build checks that no position overflows.
#include "ui_fixture.h"

#include "ui/field.h"
#include "ui/results_view.h"

namespace {

class MetricsLimits : public UiTest {
protected:
    // The input rows, an open drop-down list and the result view, as the
    // frame loop draws them, with the mouse over the rows.
    void draw_frame() {
        clear_canvas();
        RowLayout row = layout(400, 300);
        results_begin_read();
        draw_input_field(&row, S("Path: "), &path_field, path_saved);
        if (!row.stop_frame) draw_input_field(&row, S("Src: "), &query_field, query_saved);
        if (!row.stop_frame) draw_result_view(&row);
        results_end_read();
    }
};

TEST_F(MetricsLimits, FramesDrawAtEveryLimit) {
    TempTree tree;
    std::string lines;
    for (int i = 0; i < 3000; i++) lines += "needle " + std::string((size_t)i % 300, 'x') + "\n";
    tree.file("a/many.txt", lines);
    tree.file("b/one.txt", "needle\n");
    const struct {
        i32 font_size, line_height, text_y_offset;
    } cases[] = {
        {200, 1000, 1000}, {200, 1000, -1000}, {200, 1, -1000}, {6, 1, 1000}, {6, 1000, -1000}, {6, 6, 0},
    };
    for (const auto &c : cases) {
        reset();
        font_size = c.font_size, line_height = c.line_height, text_y_offset = c.text_y_offset;
        set_text(&path_field, tree.root.c_str());
        set_text(&query_field, "needle");
        search_run_now(str_of(path_field), str_of(query_field), SearchOptions{});
        results_begin_read();
        ASSERT_EQ(result_line_count(), 3003u);
        results_end_read();
        for (i32 scroll : {0, 1500, 3002}) {
            result_scroll.store(scroll);
            focus(&query_field, 0, 3);
            add_saved(&saved_queries, "a saved query");
            dropdown_open = true;
            draw_frame();
            wheel(-3);
            draw_frame();
        }
        list_completions(tree.root + "/");
        set_text(&path_field, (tree.root + "/").c_str());
        draw_frame();
        EXPECT_NE(pixel(999, 399), 0u) << c.font_size << " " << c.line_height << " " << c.text_y_offset;
    }
}

} // namespace
