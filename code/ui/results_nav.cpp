#include "ui/results_nav.h"

#include "search/search.h"
#include "ui/edit.h"
#include "ui/effects.h"
#include "ui/state.h"

ResultsNav results_nav = {false, -1};

static bool is_match(i64 index) { return !result_line((u64)index)->is_file_header; }

static i64 row_count() { return (i64)result_line_count(); }

// A view has room for a header and its match at least.
static i32 rows_or_two(i32 rows) { return rows < 2 ? 2 : rows; }

i64 scroll_showing_last(i64 last, i32 rows) {
    i64 first = last - rows_or_two(rows) + 1;
    if (first <= 0) return 0;
    return is_match(first) ? first + 1 : first;
}

i64 last_result_scroll() {
    i64 count = row_count();
    return count ? scroll_showing_last(count - 1, results_nav.rows_visible) : 0;
}

void scroll_results_to(i64 scroll) {
    i64 last = last_result_scroll();
    if (scroll > last) scroll = last;
    if (scroll < 0) scroll = 0;
    result_scroll.store((i32)scroll);
    needs_redraw.store(1);
}

void follow_current_row() {
    i64 current = results_nav.current, scroll = result_scroll.load();
    if (current < 0) return;
    if (current < scroll) {
        scroll_results_to(current);
        return;
    }
    // The current row's place below the first row shown.
    i64 place = current - scroll + (is_match(scroll) ? 1 : 0);
    i32 rows = results_nav.rows_visible;
    if (place >= rows_or_two(rows)) scroll_results_to(scroll_showing_last(current, rows));
}

// The nearest match at or after index (forward) or at or before it; -1 when
// there is none that way.
static i64 match_from(i64 index, bool forward) {
    i64 count = row_count();
    if (index < 0) index = 0;
    if (index >= count) index = count - 1;
    for (i64 i = index; i >= 0 && i < count; i += forward ? 1 : -1) {
        if (is_match(i)) return i;
    }
    return -1;
}

static i64 first_match() { return match_from(0, true); }
static i64 last_match() { return match_from(row_count() - 1, false); }

static void make_current(i64 index) {
    if (index < 0) return;
    results_nav.current = index;
    follow_current_row();
}

void focus_query_field() {
    results_nav.focused = false;
    focused_field = &query_field;
    select_only((i32)query_field.size, (i32)query_field.size);
    needs_redraw.store(1);
}

void forget_current_row() {
    results_nav.current = -1;
    results_nav.failed_command.size = 0;
}

static void enter_results() {
    i64 first = first_match();
    if (first < 0) return;
    results_nav.focused = true;
    focused_field = nullptr;
    dropdown_open = false;
    make_current(first);
}

// One step (Up, Down) or a page of rows (PageUp, PageDown) from the current
// row, to the next match that way; a page stops at the first or last match.
static void step_current(i64 rows, bool page) {
    i64 current = results_nav.current < 0 ? first_match() : results_nav.current;
    bool forward = rows > 0;
    i64 target = match_from(current + rows, forward);
    if (target < 0 || (!page && target == current)) target = page ? match_from(current + rows, !forward) : current;
    if (target >= 0) make_current(target);
}

static i32 page_rows() {
    i32 rows = results_nav.rows_visible - 1;
    return rows < 1 ? 1 : rows;
}

void run_click_template(Str command_template, const ResultFile *file, const ResultLine *line) {
    strbuf_set(&scratch_text, command_template);
    if (ui_effects.run_click_command(file, line) == 0) return;
    // The status line names the program: the command's first word.
    Str command = str_of(scratch_text);
    u64 start = command.size && command.data[0] == '"' ? 1 : 0, end = start;
    char stop = start ? '"' : ' ';
    while (end < command.size && command.data[end] != stop) end++;
    strbuf_set(&results_nav.failed_command, Str{end - start, command.data + start});
    needs_redraw.store(1);
}

static void run_current(bool right_button) {
    i64 current = results_nav.current;
    if (current < 0 || current >= row_count() || !is_match(current)) return;
    const ResultLine *line = result_line((u64)current);
    run_click_template(right_button ? ui_settings.right_click_cmd : ui_settings.left_click_cmd,
                       result_file(line->file_index), line);
}

static bool field_key(u16 key, bool control) {
    switch (key) {
    case OS_KEY_DOWN: enter_results(); return true;
    case OS_KEY_PAGE_DOWN: scroll_results_to(result_scroll.load() + page_rows()); return true;
    case OS_KEY_PAGE_UP: scroll_results_to(result_scroll.load() - page_rows()); return true;
    case OS_KEY_HOME:
        if (control) scroll_results_to(0);
        return control;
    case OS_KEY_END:
        if (control) scroll_results_to(last_result_scroll());
        return control;
    }
    return false;
}

static bool list_key(u16 key, bool shift, bool control) {
    switch (key) {
    case OS_KEY_DOWN: step_current(1, false); return true;
    case OS_KEY_UP:
        if (results_nav.current <= first_match()) focus_query_field();
        else step_current(-1, false);
        return true;
    case OS_KEY_PAGE_DOWN: step_current(page_rows(), true); return true;
    case OS_KEY_PAGE_UP: step_current(-page_rows(), true); return true;
    case OS_KEY_HOME:
        if (control) make_current(first_match());
        return control;
    case OS_KEY_END:
        if (control) make_current(last_match());
        return control;
    case OS_KEY_ENTER: run_current(shift); return true;
    case OS_KEY_ESCAPE:
    case OS_KEY_TAB: focus_query_field(); return true;
    }
    return false;
}

bool results_key(u16 key, bool shift, bool control) {
    results_begin_read();
    bool handled = results_nav.focused ? list_key(key, shift, control) : focused_field && field_key(key, control);
    results_end_read();
    if (handled) needs_redraw.store(1);
    return handled;
}
