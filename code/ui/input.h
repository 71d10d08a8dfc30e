// Keys, buttons, wheel and pointer as the frame sees them, fed by window events.
#pragma once

#include "foundation/base.h"
#include "platform/os.h"

enum : u8 {
    KEY_PRESSED = 1,  // went down this frame
    KEY_REPEATED = 2, // pressed again while held, this frame
    KEY_RELEASED = 4, // went up this frame
    KEY_DOWN = 8,     // held
};

struct KeyPos {
    i32 x, y;
};

struct KeyState {
    u8 flags;
    KeyPos down_pos;
    KeyPos up_pos;
    KeyPos prev_pos;
    u64 down_time;
    u64 up_time;
    KeyPos *pointer;
    u8 transitions;
};

const u32 KEY_TABLE_SIZE = 500;
extern KeyState *key_table;
extern Array key_queue;     // of u16
extern Array pointer_queue; // of u16

// Creates the table and the queues on first use; later calls do nothing.
void input_init();
// Clears the transitions of the last frame: only the entries in the queues.
void input_begin_frame();
// The window's event callback: updates the table, edits the focused field,
// switches focus with Tab, accepts a completion with Enter, opens the
// program's folder with Escape, scrolls with the wheel.
void handle_os_event(OsEvent *event);

// KEY_DOWN of a key or button (false before the table exists).
bool key_held(u16 code);
// KEY_PRESSED of a key or button: it went down during this frame.
bool key_pressed(u16 code);
