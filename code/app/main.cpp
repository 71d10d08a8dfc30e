// Start-up and the frame loop: everything the program holds is created here,
// then the loop handles the window's events as they come and draws, at the
// frame schedule's pace, when something changed.
#include "app/main.h"

#include "app/saved.h"
#include "app/settings.h"
#include "render/canvas.h"
#include "search/search.h"
#include "ui/edit.h"
#include "ui/field.h"
#include "ui/input.h"
#include "ui/results_view.h"

static const u32 BACKGROUND = 0xFF1A1A1A;

static u64 now_us() { return os_get_microseconds((u64)os_get_ticks()); }

// With the trace on, every key press is stamped as it is handled.
static void handle_event_traced(OsEvent *event) {
    if (event->kind == OS_EVENT_KEY && event->key.state == OS_STATE_PRESSED) {
        os_print("trace key %llu\n", (unsigned long long)now_us());
    }
    handle_os_event(event);
}

int main_init() {
    ui_effects = app_effects;
    os_init_process();
    frame_arena = arena_create(1000000);

    MonitorInfo *monitor = os_get_monitors();
    main_window = os_create_window(1000, main_window_height(monitor->work_h), S("Vorrex  |  0.9.5"),
                                   OS_WINDOW_CREATE_HIDDEN | OS_WINDOW_CANVAS);
    if (!main_window) {
        os_print("[%s:%i] ", "main_init", 1092);
        os_print("WTF failed to open window!\n");
        return 1;
    }
    os_center_window(main_window, monitor);
    os_show_window(main_window, true);
    // Only now: the events of creating, centring and showing go unheard.
    frame_trace = os_environment(&frame_arena, S("VORREX_TRACE_FRAMES")).data != nullptr;
    os_set_event_callback(frame_trace ? handle_event_traced : handle_os_event);
    FrameSchedule schedule = {frame_period_us(monitor->refresh_rate), 0};

    path_field = strbuf_create(1024);
    query_field = strbuf_create(1024);
    filter_field = strbuf_create(1024);
    saved_paths = array_create(sizeof(SavedEntry), 128);
    saved_queries = array_create(sizeof(SavedEntry), 128);
    saved_filters = array_create(sizeof(SavedEntry), 128);
    selections = array_create(sizeof(TextSelection), 16);

    load_settings();
    if (!check_font_loaded()) return 1;
    load_saved_list(&saved_paths);
    load_saved_list(&saved_queries);
    // The setting gives the filter's text until the list remembers one.
    strbuf_set(&filter_field, file_filter);
    load_saved_list(&saved_filters);
    load_saved_toggles();
    apply_command_line(os_get_command_line(), &path_field, &query_field);

    // The whole query is selected, so the first typed character replaces it.
    focused_field = &query_field;
    select_only(0, (i32)query_field.size);
    refresh_saved_flags();

    // The worker begins with a first search of the texts as they now stand.
    start_search();
    os_start_thread(search_worker, 0);
    file_writer_start(&saved_files_writer);
    return main_loop(schedule);
}

static bool pointer_in_client_area() {
    KeyPos pointer = key_table[OS_KEY_MOUSE_MOTION].down_pos;
    const OsWindow &window = *main_window;
    return pointer.x >= window.client_x && pointer.x <= window.client_x + window.client_w &&
           pointer.y >= window.client_y && pointer.y <= window.client_y + window.client_h;
}

static void draw_frame() {
    needs_redraw.store(0, std::memory_order_release);
    Canvas *canvas = &main_window->canvas;
    fill_rect(canvas, canvas_bounds(*canvas), canvas_bounds(*canvas), BACKGROUND);
    if (!scratch_text.capacity) scratch_text = strbuf_create(1024);

    KeyPos pointer = frame_pointer();
    RowLayout layout = {};
    layout.pad_x = 6;
    layout.pad_y = 4;
    layout.w = main_window->client_w;
    layout.h = line_height + 8;
    layout.mouse_x = pointer.x - main_window->client_x;
    layout.mouse_y = pointer.y - main_window->client_y;

    // The fields show completions too: everything they and the result view
    // read of the worker's stores stays valid until the frame is on screen.
    results_begin_read();
    // Counted before drawing: rows that come meanwhile may be drawn too, and
    // a search seen running may be drawn finished.
    u64 rows_drawn = frame_trace ? result_line_count() : 0;
    bool finished_drawn = frame_trace && result_summary().state == SEARCH_FINISHED;
    draw_input_field(&layout, S("Path: "), &path_field, path_saved);
    if (!layout.stop_frame) draw_input_field(&layout, S("Src: "), &query_field, query_saved);
    if (!layout.stop_frame) draw_input_field(&layout, S("Files: "), &filter_field, filter_saved);
    if (!layout.stop_frame) draw_result_view(&layout);
    os_present_canvas(main_window);
    if (frame_trace) {
        os_print("trace frame %llu %llu %d\n", (unsigned long long)now_us(), (unsigned long long)rows_drawn,
                 finished_drawn ? 1 : 0);
    }
    results_end_read();
    // Drawn where this frame's press happened: when the pointer has moved on
    // since, the next frame shows where it is, even if no event comes.
    KeyPos now = key_table[OS_KEY_MOUSE_MOTION].down_pos;
    if (now.x != pointer.x || now.y != pointer.y) needs_redraw.store(1);
}

int main_loop(FrameSchedule schedule) {
    bool changed = true; // an event or a redraw request came since the last frame
    input_begin_frame();
    for (;;) {
        if (os_pump_messages()) changed = true;
        if (!(main_window->flags & OS_WINDOW_OPEN)) {
            file_writer_flush(&saved_files_writer); // the texts typed last are kept
            return 0;
        }
        if (pointer_in_client_area()) os_set_cursor(1);
        if (needs_redraw.load(std::memory_order_acquire)) changed = true;
        if (!changed) {
            os_wait_for_messages(OS_WAIT_FOREVER);
            continue;
        }
        // Events that come before the frame's time are handled as they come,
        // so a search they start runs while the loop waits.
        i64 now = (i64)now_us();
        if (now < schedule.next_us) {
            os_wait_for_messages((u32)((schedule.next_us - now + 999) / 1000));
            continue;
        }
        draw_frame();
        schedule.next_us = next_frame_time(schedule, now);
        arena_reset(&frame_arena);
        changed = input_begin_frame();
    }
}
