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

// Draws one input row and, when it is focused and its list is open, the list
// below it (then stop_frame is set). Clicks focus the row, open or close the
// list, pick, save and unsave entries. Advances layout->y.
void draw_input_field(RowLayout *layout, Str label, StrBuf *field, bool saved);
// A square save mark; true when the left button went down on it this frame
// (that press is then hidden from the rest of the frame).
bool mark_button(RowLayout *layout, Rect square, bool saved);
