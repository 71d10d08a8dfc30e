// The interface edits, scrolls and draws while the real search worker runs:
// under ThreadSanitizer this shows that what the two threads share is free
// of data races.
#include "ui_fixture.h"

#include <cstdlib>

#include "ui/results_view.h"

namespace {

class ConcurrencyTest : public UiTest {
protected:
    void draw_frame(i32 mouse_y) {
        input_begin_frame();
        clear_canvas();
        RowLayout row = layout(400, mouse_y);
        results_begin_read();
        draw_input_field(&row, S("Path: "), &path_field, path_saved);
        if (!row.stop_frame) draw_input_field(&row, S("Src: "), &query_field, query_saved);
        if (!row.stop_frame) draw_result_view(&row);
        results_end_read();
    }

    // Runs in a child process of its own: the worker never stops, and no
    // other test may share the stores with it.
    void type_and_draw_while_searching() {
        {
            TempTree tree;
            type_and_draw(tree);
        }
        exit(0);
    }

    void type_and_draw(TempTree &tree) {
        for (int f = 0; f < 30; f++) {
            std::string lines;
            for (int line = 0; line < 300; line++) lines += "needle " + std::to_string(line) + " of file\n";
            tree.file("level" + std::to_string(f % 3) + "/f" + std::to_string(f) + ".txt", lines);
        }
        tree.folder("level0/projects");
        set_text(&path_field, tree.root.c_str());
        set_text(&query_field, "needle");
        focus(&query_field, 6, 6);
        os_start_thread(search_worker, 0);
        const char *queries = "needle 1";
        for (int frame = 0; frame < 400; frame++) {
            switch (frame % 8) {
            case 0: stroke(OS_KEY_BACKSPACE); break;
            case 1: type_unit((u8)queries[frame % 8]); break;
            case 2: wheel(frame % 16 < 8 ? -1 : 1); break;
            case 3: move_mouse(400, 60 + frame % 300); break;
            case 4:
                // Now and then a folder completion in the path field.
                if (frame % 40 == 4) {
                    ui_record.clipboard = tree.root + "/lev";
                    stroke(OS_KEY_TAB);
                    stroke('V', {OS_KEY_CONTROL});
                    stroke(OS_KEY_ENTER);
                    stroke(OS_KEY_TAB);
                }
                break;
            default: break;
            }
            draw_frame(60 + frame % 300);
            if (frame % 4 == 0) os_sleep_ms(1);
        }
    }
};

TEST_F(ConcurrencyTest, EditingAndDrawingWhileTheWorkerSearches) {
    EXPECT_EXIT(type_and_draw_while_searching(), testing::ExitedWithCode(0), "");
}

} // namespace
