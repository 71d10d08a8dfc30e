// Keys, buttons, wheel and pointer as the frame sees them, fed by window events.
#pragma once

#include "foundation/base.h"
#include "platform/os.h"

enum : u8 {
    KEY_PRESSED = 1,  // went down this frame
    KEY_REPEATED = 2, // pressed again while held, this frame
    KEY_RELEASED = 4, // went up this frame
    KEY_DOWN = 8,     // held
    KEY_DOUBLE = 16,  // buttons: this frame's press is the second of a double click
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
// Then handles the keys and characters that came after a button press of
// that frame; true when there were some (the window changed).
bool input_begin_frame();
// The window's event callback: updates the table, edits the focused field,
// switches focus with Tab, accepts a completion with Enter, opens the
// program's folder with Escape, scrolls with the wheel.
void handle_os_event(OsEvent *event);

// KEY_DOWN of a key or button (false before the table exists).
bool key_held(u16 code);
// KEY_PRESSED of a key or button: it went down during this frame.
bool key_pressed(u16 code);
// Where this frame's pointer is for the widgets: where this frame's latest
// press happened, even when the pointer moved on before the frame is drawn
// (a slow frame takes a press, its release and the next movement at once),
// else where the pointer is.
KeyPos frame_pointer();
// Hides this frame's press of a key or button from the rest of the frame:
// the widget that acted on it consumes it.
void consume_press(u16 code);

extern StrBuf *mouse_selecting; // the field whose text a held left button selects, or null
extern bool path_saved;    // the path text is an active saved folder (as of the last refresh)
extern bool query_saved;   // the query text is an active saved query (as of the last refresh)
extern bool filter_saved;  // the filter text is an active saved filter (as of the last refresh)

// The saved list that goes with a field, or null.
Array *saved_list_of(StrBuf *field);
// Updates the saved flag of the focused field only; the path text is
// cleaned in place first.
void refresh_saved_flags();
// After the text of a field changed: its saved flag, its list's file and a
// new search.
void field_text_changed(StrBuf *field);

// The query row's toggles of how the query matches.
enum MatchToggle : u8 { TOGGLE_IGNORE_CASE, TOGGLE_WHOLE_WORD, TOGGLE_REGEX, TOGGLE_COUNT };
// Whether a toggle is on: ignore case is on unless the case is exact.
bool toggle_on(MatchToggle toggle);
// Flips a toggle (ignore case turns into "yes" or "no"), writes the toggles'
// file and starts a new search.
void flip_toggle(MatchToggle toggle);
// A new search of the fields' texts as they stand, the path with "~" for the
// home folder expanded (kept in searched_path).
void start_search();
// The path as searched: a leading "~" alone or before "/" is the home
// folder (when there is one).
void path_with_home(Str path, Str home, StrBuf *out);
// A drop on the window: the first dropped folder, or a dropped file's
// folder, becomes the path and a search starts.
void take_dropped_folder(const char *names, u32 count);
