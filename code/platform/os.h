// Every operation the program asks of the operating system. Text is UTF-8
// with "/" separators; each system's files below this folder implement it.
#pragma once

#include <atomic>

#include "foundation/base.h"
#include "foundation/heap.h"
#include "platform/canvas.h"

// The program's start-up, defined by the application above this layer:
// each system's entry (main, WinMain) calls it and ends the process with
// the exit code it returns.
int main_init();

// Window, events and presentation (main thread only) ---------------------

enum : u16 {
    OS_WINDOW_OPEN = 1,
    OS_WINDOW_FOCUSED = 2,
    OS_WINDOW_CANVAS = 16,      // owns a canvas; also the creation flag asking for one
    OS_WINDOW_CREATE_HIDDEN = 0x100,
};

struct OsWindow {
    u16 flags;
    i32 client_x, client_y; // screen position of the client area
    i32 client_w, client_h;
    i32 window_x, window_y; // outer rectangle, frame included
    i32 window_w, window_h;
    void *handle;
    void *dc;
    u8 pointer_flags; // bit 0: the pointer is inside and a leave is armed
    Canvas canvas;
};

enum OsEventKind : u8 {
    OS_EVENT_MOUSE_MOVE = 1,
    OS_EVENT_MOUSE_ENTER = 2,
    OS_EVENT_MOUSE_LEAVE = 3,
    OS_EVENT_MOUSE_BUTTON = 4,
    OS_EVENT_MOUSE_WHEEL = 5,
    OS_EVENT_KEY = 6,
    OS_EVENT_CHAR = 7,
    OS_EVENT_WINDOW_MOVE = 8,
    OS_EVENT_WINDOW_RESIZE = 9,
    OS_EVENT_WINDOW_FOCUS = 11,
    OS_EVENT_FILE_DROP = 12,
    OS_EVENT_WINDOW_CLOSE = 13,
};

// Key codes: 0..255 are the virtual-key codes of the Windows keyboard
// (65..90 letters, 13 Enter, 27 Escape ...); buttons and pointer follow.
enum : u16 {
    OS_KEY_BACKSPACE = 8,
    OS_KEY_TAB = 9,
    OS_KEY_ENTER = 13,
    OS_KEY_SHIFT = 16,
    OS_KEY_CONTROL = 17,
    OS_KEY_ALT = 18,
    OS_KEY_ESCAPE = 27,
    OS_KEY_PAGE_UP = 33,
    OS_KEY_PAGE_DOWN = 34,
    OS_KEY_END = 35,
    OS_KEY_HOME = 36,
    OS_KEY_LEFT = 37,
    OS_KEY_UP = 38,
    OS_KEY_RIGHT = 39,
    OS_KEY_DOWN = 40,
    OS_KEY_DELETE = 46,
    OS_KEY_MOUSE_LEFT = 260,
    OS_KEY_MOUSE_MIDDLE = 261,
    OS_KEY_MOUSE_RIGHT = 262,
    OS_KEY_MOUSE_WHEEL = 263,
    OS_KEY_MOUSE_MOTION = 264,
};

// Button and key states.
enum : u8 {
    OS_STATE_RELEASED = 0,
    OS_STATE_PRESSED = 1,
    OS_STATE_DOUBLE_CLICK = 2, // buttons: second press of a double click
    OS_STATE_REPEAT = 3,       // keys: auto-repeat while held
};

// One event, overwritten by the next: copy what you keep. Positions of mouse
// events are screen coordinates.
struct OsEvent {
    u8 kind;
    OsWindow *window;
    union {
        struct { i32 x, y; } mouse; // move, enter, leave
        struct { u16 button; i32 x, y; u8 state; } button;
        struct { i32 x, y, steps; } wheel; // steps +1 away from the user, -1 towards
        struct { u16 key; u8 state; } key;
        struct { u32 code; } character; // one UTF-16 code unit
        struct { u32 x, y; } move;
        struct { u32 width, height; } resize;
        struct { u8 gained; } focus;
        // names: each path NUL-terminated, one more NUL after the last.
        struct { i32 x, y; const char *names; u32 count; } drop;
    };
};

typedef void (*OsEventCallback)(OsEvent *event);

struct MonitorInfo {
    u8 flags; // bit 0: primary
    i32 work_x, work_y, work_w, work_h;
    i32 x, y, width, height;
    i32 refresh_rate; // below 2 reported as 60
    Str name;
    void *handle;
    i32 dpi; // 0 when the system does not say
};

OsWindow *os_create_window(i32 width, i32 height, Str title, u16 flags);
void os_set_event_callback(OsEventCallback callback);
void os_show_window(OsWindow *window, bool show);
void os_center_window(OsWindow *window, const MonitorInfo *monitor);
// Handles every waiting message without ever blocking; returns how many.
u32 os_pump_messages();
// Main thread: sleeps until a message waits, os_wake_main_thread is called
// or timeout_ms passes (OS_WAIT_FOREVER: no limit). A wake given before the
// wait begins ends the next wait at once.
void os_wait_for_messages(u32 timeout_ms);
// Any thread: ends the main thread's wait for messages. Nothing happens
// before a window exists.
void os_wake_main_thread();
void os_present_canvas(OsWindow *window);
// 0 none (hides), 1 arrow, 2 hand, 3 wait, 4 text beam, 5 cross,
// 6 not-allowed, 7 help, 8 move, 9 west-east, 10 north-south,
// 11 north-west/south-east, 12 north-east/south-west; 32 and above ignored.
void os_set_cursor(u8 kind);
void os_write_stdout(Str text);
// printf-style formatting (stb_sprintf) to os_write_stdout.
void os_print(const char *format, ...);

// Files and folders --------------------------------------------------------

// Contents followed by at least one NUL; size 0 and null data on any failure.
// Only regular files that fit 32-bit sizes are read.
Str os_read_file(Str path);
// The same, except that a file of more than max_size bytes (0: no limit) is
// not read. The size is the one the opened file has, so the limit holds
// whatever a listing said. too_large, when given, says whether that was why.
Str os_read_file_up_to(Str path, u64 max_size, bool *too_large = nullptr);
void os_free_file(Str *contents);
// 0 written, 1 cannot open or create, 2 write failed. An existing longer
// file keeps its tail.
u32 os_write_file(Str path, u32 size, const void *bytes);
// Replaces the file as a whole or not at all: a temporary file in the same
// folder is written, flushed and renamed over the old one. 0 replaced,
// 1 the temporary file cannot be created, 2 writing or renaming failed (the
// old file is left intact and no temporary file remains).
u32 os_replace_file(Str path, u32 size, const void *bytes);
// Removes the temporary files that replacing path left behind in processes
// that ended before renaming them (killed, say); those of processes that
// still run stay, since they may be writing. Called before this process
// replaces path, so that files named after its own process id are an earlier
// process's.
void os_remove_replace_leftovers(Str path);
// 0 deleted or no such file, 1 any other failure.
u32 os_delete_file(Str path);
bool os_path_exists(Str path);
// The absolute form of a path, "/" separators, in the arena (links resolved
// where the system resolves them); null data when it cannot be had.
Str os_full_path(Arena *arena, Str path);
// Whether the system's file names are the same whatever their letter case
// (Windows); ignore rules then match that way, as git's core.ignorecase.
bool os_file_names_fold_case();

// What a listed entry is, links followed. The listing says so itself where
// it can and asks the system only where it cannot (a link, an unknown type).
enum : u8 {
    OS_ENTRY_OTHER = 0,  // a device, FIFO or socket, a broken link: never read
    OS_ENTRY_FILE = 1,   // a regular file
    OS_ENTRY_FOLDER = 2,
};

// Called once per entry (never "." or ".."), with the context given to
// os_list_folder; return false to stop. folder is exactly the Str given to
// os_list_folder; name is valid only during the call; size is 0 for folders.
// For files it is the size where the system's listing carries one
// (Windows); where it does not (POSIX) it is 0 rather than one more request
// per entry, and limits on sizes are left to os_read_file_up_to.
typedef bool (*OsEntryCallback)(void *context, Str folder, Str name, u64 size, u8 kind);
void os_list_folder(Str folder, OsEntryCallback callback, void *context);

// A regular file opened for reading block by block. Only a path that a
// listing reported as OS_ENTRY_FILE is given: the open itself does not ask
// first, and a file that turns out not to be a regular file (it was swapped
// since the listing) is closed again unread.
struct OsFile {
    i64 handle;
    u64 size; // when opened
    u64 offset; // bytes read so far
};
// False when the file cannot be opened, is not a regular file or is larger
// than max_size (0: no limit; then *too_large is set).
bool os_open_file(Str path, u64 max_size, OsFile *file, bool *too_large);
// Up to size bytes from where the last read ended; fewer only at the end
// of the file; 0 at its end or on failure. A file is read as far as the
// size it had when opened, so no read is spent on finding its end; one
// that had none (the kernel's views) until a read finds nothing.
u64 os_read_block(OsFile *file, void *bytes, u64 size);
void os_close_file(OsFile *file);

// Identity of a folder on its volume, to recognise one reached twice
// through links or junctions.
struct OsFileId {
    u64 volume;
    u64 file;
};
bool os_folder_id(Str path, OsFileId *id);
// True for a folder of one of the kernel's own file systems (procfs, sysfs,
// debugfs and the like): views of the running system, which never end when
// walked (each /proc/PID/root leads to the whole file system again).
bool os_folder_is_kernel_view(Str path);

// What revalidates an entry when no change notification can be trusted:
// links followed, times in the system's own units (equal means unchanged).
struct OsFileStat {
    u64 size;
    i64 modified; // last write of the contents
    i64 changed;  // last change of the contents or the attributes
    OsFileId id;
    bool is_folder;
};
bool os_file_stat(Str path, OsFileStat *stat);
// Nothing a stat shows differs: size, times, identity and kind.
inline bool os_file_stat_same(const OsFileStat &a, const OsFileStat &b) {
    return a.size == b.size && a.modified == b.modified && a.changed == b.changed && a.id.volume == b.id.volume &&
           a.id.file == b.id.file && a.is_folder == b.is_folder;
}

// Change notifications ------------------------------------------------------

// The changes below one folder, learnt from the system (inotify on Linux, one
// watch per folder; ReadDirectoryChangesW on Windows, the whole tree at once).
// One thread at a time uses a watch.
struct OsWatch;
// Null when the folder cannot be watched at all.
OsWatch *os_watch_open(Str folder);
void os_watch_close(OsWatch *watch);
// Asks for the changes in one folder at or below the watch's folder, given as
// a path that starts with the watch's folder. False when they will not be
// reported (the system's limit on watches is reached, or the folder is the
// same as one already watched under another path): the caller must then
// check that folder's entries itself.
bool os_watch_folder(OsWatch *watch, Str folder);

enum : u32 {
    OS_CHANGE_CONTENTS = 1, // written, truncated, attributes changed
    OS_CHANGE_ENTRY = 2,    // created, deleted, renamed from or to this path
    OS_CHANGE_FOLDER = 4,   // the path is known to be a folder
};
// path is relative to the watch's folder ("" for that folder itself), "/"
// separators, valid only during the call. A folder that is renamed or
// deleted is reported once; nothing below it is reported any more until it is
// watched again under its new path.
typedef void (*OsChangeCallback)(void *context, Str path, u32 change);
// Reports every change that has arrived, without waiting. Returns false when
// changes were lost (the system's queue overflowed, or the watch broke):
// anything may have changed since the last drain.
bool os_watch_drain(OsWatch *watch, OsChangeCallback callback, void *context);

// The executable's folder, ending in "/"; the same Str on every call.
Str os_exe_folder();
// The user's home folder, "/" separators, as the environment names it (HOME;
// USERPROFILE on Windows); empty when it names none. Valid until the
// environment changes.
Str os_home_folder();
// An environment variable's value as UTF-8, in the arena; null data when
// it is not set.
Str os_environment(Arena *arena, Str name);
// Asks the desktop to open the path; 0 accepted, 1 otherwise.
u32 os_shell_open(Str path);

// Threads, clock, display, processes -----------------------------------------

void os_init_process();
i64 os_get_ticks();
u64 os_get_microseconds(u64 ticks);
void os_sleep_us(u32 us);
void os_sleep_ms(u32 ms);
// Bytes of physical memory in the machine; 0 when unknown.
u64 os_physical_memory();

struct OsThread;
typedef void (*OsThreadRoutine)(OsThread *thread);
struct OsThread {
    u64 argument;
    void *handle;
};
OsThread *os_start_thread(OsThreadRoutine routine, u64 argument);

// The processors this process may run on (its affinity and, on Linux, a
// cgroup CPU quota); at least 1.
u32 os_usable_cores();

// Sleeping on a 32-bit word (a futex on Linux, WaitOnAddress on Windows):
// os_wait_word returns once the word no longer holds expected, after an
// os_wake_word, after timeout_ms, or spuriously; callers check again.
static const u32 OS_WAIT_FOREVER = 0xFFFFFFFF;
void os_wait_word(std::atomic<u32> *word, u32 expected, u32 timeout_ms);
void os_wake_word(std::atomic<u32> *word); // every waiter
void os_wake_one_word(std::atomic<u32> *word); // one waiter, if any

// The first record of the monitor table; filled once, on the main thread.
MonitorInfo *os_get_monitors();
u32 os_get_monitor_count();
// The process command line in the form: program ["folder"] [-query].
Str os_get_command_line();
// The arguments of a command-line tool's main as UTF-8, whatever code page
// the system handed them over in; lives until the process ends.
char **os_utf8_arguments(int argc, char **argv);
// Starts the command line without waiting. literal, when not null, marks
// (one byte per command byte, non-zero = literal) bytes that must never act
// as quotes, blanks or escapes when the line is split into arguments.
// Returns 1 when the program cannot be started.
u32 os_run_process(Str command, const u8 *literal);
// The default click command templates of this system: the editor at the
// match for the left button, the file manager at the file for the right.
Str os_default_click_template(bool right_button);
// The editors this system looks for when no left click command is set, most
// wanted first: click templates whose first word names the program. Their
// count; none where the system's default needs no search.
u32 os_editor_templates(const Str **templates);
// Whether a program of that name would start: a name with a "/" is a path,
// any other is looked up in the folders of PATH.
bool os_find_program(Str name);

// Clipboard (main thread) --------------------------------------------------

// A new heap block the caller releases with os_free; empty when no text.
// unreadable is set when the clipboard holds text that could not be read
// (its owner did not answer in time), cleared otherwise. Reading never
// changes what the clipboard holds.
Str os_get_clipboard_text(bool *unreadable);
void os_set_clipboard_text(Str text);

// System fonts (main thread) ---------------------------------------------

// The system's outline fonts, those it prefers for monospace text first,
// listed once when opened; null when it lists none.
struct OsFontList;
OsFontList *os_open_font_list();
void os_close_font_list(OsFontList *list);
// The file of the first font from *position on that the system says maps
// the code (freed with os_free_file), and in *face which face of a
// collection that is (-1: unknown). *position moves past that font, so the
// next call goes on with the rest. Empty when no further font maps it.
Str os_read_font_with_char(OsFontList *list, u32 code, u32 *position, i32 *face);
