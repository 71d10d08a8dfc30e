// The two input rows: label, text with selections and caret, completion
// hint, save mark, separator, and the drop-down list of saved entries.
#pragma once

#include "foundation/base.h"
#include "render/canvas.h"

// Layout of the current interface row, set up by the frame loop per frame.
struct RowLayout {
    i32 pad_x;
    i32 pad_y;
    bool stop_frame;
    i32 x, y, w, h;
    bool click_consumed;
    i32 mouse_x, mouse_y; // relative to the client area
};

extern bool dropdown_open;
extern bool path_saved;
extern bool query_saved;

void draw_input_field(RowLayout *layout, Str label, StrBuf *field, bool saved);
void refresh_saved_flags();
