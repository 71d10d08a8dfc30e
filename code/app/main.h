// Start-up, the frame loop and the process-wide state they create.
#pragma once

#include "app/file_writer.h"
#include "foundation/base.h"
#include "platform/os.h"
#include "ui/effects.h"
#include "ui/state.h"

extern Arena frame_arena; // temporary strings of start-up and of one frame
// VORREX_TRACE_FRAMES is set: standard output gets a line per key press as
// it is handled, "trace key MICROSECONDS", and per frame once presented,
// "trace frame MICROSECONDS ROWS FINISHED" (it shows at least ROWS rows of
// the latest request, and its search finished when FINISHED is 1), on the
// monotonic clock, for bench/keystroke_latency.py.
extern bool frame_trace;
// Writes the saved lists and toggles as they change; the frame loop waits
// for it only when the window has closed.
extern FileWriter saved_files_writer;

// The interface's effects bound to the system, the saved-list files and the
// click commands.
extern const UiEffects app_effects;

// main_init, declared in platform/os.h for the entry points, creates it all
// and returns the process exit code: 1 when the window cannot be opened,
// else main_loop's result.

// When the frame loop may draw: one frame per period, on a schedule that a
// late frame moves only as far as it must. After an idle spell two frames
// may follow at once (a keystroke's and the one with its search's first
// rows); a stream of redraw requests is drawn at the period.
struct FrameSchedule {
    i32 period_us;
    i64 next_us; // on the monotonic clock: the earliest time of the next frame
};
// The earliest time of the frame after one drawn at drawn_us.
i64 next_frame_time(const FrameSchedule &schedule, i64 drawn_us);

// Runs until the window closes, then returns 0: waits for events, for the
// search's redraw requests and, when something changed, for the schedule's
// next frame time, whichever comes first, handles events at once and draws
// on the schedule.
int main_loop(FrameSchedule schedule);

// Applies the command line `program ["folder"] [-query]`: a quoted folder
// replaces the path text once cleaned (when something is left of it), and
// everything after "-" replaces the query text. Anything else is ignored.
void apply_command_line(Str line, StrBuf *path, StrBuf *query);
// The client height of the main window on a work area of that height.
i32 main_window_height(i32 work_height);
// Microseconds per turn of the frame loop: the refresh rate, at least 30 Hz.
i32 frame_period_us(i32 refresh_rate);
