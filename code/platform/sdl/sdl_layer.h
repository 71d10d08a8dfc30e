// What the SDL files of the platform layer share among themselves (and with
// the layer's own tests): the video subsystem, the event translation and the
// pure rules it rests on.
#pragma once

#include <SDL2/SDL.h>

#include "platform/os.h"

struct ClickMemory {
    bool armed; // a single click is waiting for its second
    u32 time;
    i32 x, y;   // client coordinates
};

// Everything the SDL files keep between calls; main thread only.
struct SdlLayer {
    int video_state; // 0 not tried yet, 1 ready, 2 no display
    Array monitors;  // of MonitorInfo, filled once
    MonitorInfo no_monitor = {0, 0, 0, 0, 0, 0, 0, 0, 0, 60, {}, nullptr}; // when SDL lists none
    Array open_windows; // of OsWindow *
    OsEventCallback event_callback;
    OsEvent event_record;
    ClickMemory clicks[3];   // left, middle, right
    u8 held_buttons;         // bit per button of clicks[]
    i32 pointer_x, pointer_y; // last pointer position seen, screen coordinates
    StrBuf drop_names;
    u32 drop_count;
    SDL_Cursor *cursors[32];
    bool cursors_loaded;
    int shown_cursor = -1;
    unsigned long clipboard_owner; // the X11 window that served our own last copy; 0: none
};
extern SdlLayer sdl;

// Starts SDL's video subsystem once, with the hints the layer relies on.
// False when there is no display to talk to.
bool sdl_video_ready();

// The Windows virtual-key code (1..255) of an SDL key; 0 for keys that have
// none. The keycode decides (it follows the keyboard layout); keys whose
// keycode is not one of ours fall back to their physical position. With
// Num Lock off the keypad's digits and point are its navigation keys.
u16 sdl_virtual_key(SDL_Keycode key, SDL_Scancode scancode, bool num_lock);

// Decodes UTF-8 into UTF-16 code units (a malformed byte becomes U+FFFD);
// returns how many units were written, at most max_units.
u32 sdl_utf8_to_utf16(Str text, u16 *units, u32 max_units);

// Turns one SDL event into the layer's events for the installed callback and
// keeps the window records up to date. os_pump_messages calls it for every
// event it takes from SDL's queue.
void sdl_handle_event(const SDL_Event *event);
