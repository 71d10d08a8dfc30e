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

void input_init();
void input_begin_frame();
void handle_os_event(OsEvent *event);
