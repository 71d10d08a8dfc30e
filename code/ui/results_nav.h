// Moving through the result rows: the current match, the first row shown,
// and the keyboard focus of the results. Everything here runs on the
// interface thread and reads the rows inside a reading span of its own.
#pragma once

#include "foundation/base.h"

struct ResultsNav {
    bool focused;     // the keys go to the results, not to a field
    i64 current;      // index of the current match row; -1: none
    i32 rows_visible; // rows the result area had room for at the last frame
    bool dragging;    // the scroll bar's thumb is held
    i32 grab_offset;  // pointer y minus the thumb's top when it was grabbed
    StrBuf failed_command; // the program of the last click command that could not start
};

extern ResultsNav results_nav;

// Rows from the first shown one: a match at the top gets its file's header
// drawn above it, so it takes one more row. The first row to show so that
// the row at index `last` is the bottom one (0 when all fit).
i64 scroll_showing_last(i64 last, i32 rows);
// The largest first row: the last row then is at the bottom of the view.
i64 last_result_scroll();
// Sets the first row shown, kept between 0 and last_result_scroll.
void scroll_results_to(i64 scroll);
// Makes the current row visible, scrolling as little as possible.
void follow_current_row();

// The keys of the result list; true when the key was theirs. Down from a
// field enters the results at the first match, Up from the first match
// returns to the query field; PageDown, PageUp, Ctrl+Home and Ctrl+End move
// the current row, and scroll when a field has the keys; Enter and
// Shift+Enter run the click commands of the current row; Escape returns to
// the query field.
bool results_key(u16 key, bool shift, bool control);
// Leaves the results for the query field, caret at the end of its text.
void focus_query_field();
// After a new search was requested: no row is current.
void forget_current_row();
// Runs a click command template for a match row and notes a command whose
// program could not start.
struct ResultFile;
struct ResultLine;
void run_click_template(Str command_template, const ResultFile *file, const ResultLine *line);
