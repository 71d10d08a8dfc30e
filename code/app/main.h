// Start-up, the frame loop and the process-wide state they create.
#pragma once

#include "foundation/base.h"
#include "platform/os.h"
#include "ui/effects.h"
#include "ui/state.h"

extern Arena frame_arena; // temporary strings of start-up and of one frame
// VORREX_TRACE_FRAMES is set: standard output gets a line per key press as
// it is handled, "trace key MICROSECONDS", and per frame once presented,
// "trace frame MICROSECONDS ROWS" (it shows at least ROWS rows of the
// latest request), on the monotonic clock, for bench/keystroke_latency.py.
extern bool frame_trace;

// The interface's effects bound to the system, the saved-list files and the
// click commands.
extern const UiEffects app_effects;

// main_init, declared in platform/os.h for the entry points, creates it all
// and returns the process exit code: 1 when the window cannot be opened,
// else main_loop's result.

// Runs until the window closes, then returns 0.
int main_loop();

// Applies the command line `program ["folder"] [-query]`: a quoted folder
// replaces the path text once cleaned (when something is left of it), and
// everything after "-" replaces the query text. Anything else is ignored.
void apply_command_line(Str line, StrBuf *path, StrBuf *query);
// The client height of the main window on a work area of that height.
i32 main_window_height(i32 work_height);
// Microseconds per turn of the frame loop: the refresh rate, at least 30 Hz.
i32 frame_period_us(i32 refresh_rate);
